// The README's picture of the web page: two reports converted, the last list's preview
// open, their purchase list made and two revisions compared, in the light or the dark
// colour scheme. Not part of the tests.
// Usage: node tests/web/screenshot.mjs PAGE_FOLDER OUTPUT.png [light|dark]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [pageDir, output, scheme = 'light'] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const source = path.join(here, '..', '..');
const puppeteer = createRequire(path.join(source, 'web', 'node_modules', 'x.js'))('puppeteer-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvo-shot-'));
fs.copyFileSync(path.join(source, 'examples', 'amp.BOM'), path.join(work, 'amp.BOM'));
fs.writeFileSync(path.join(work, 'preamp.BOM'), 'PREAMP BOARD   Revision: B\r\n\r\n' +
  'Item\tQuantity\tReference\tPart\tPCB Footprint\r\n______\r\n\r\n' +
  '1\t4\tC1,C2,C3,C4\t100nF\tC_0603\r\n2\t2\tR1,R2\t4.7k\tR_0603\r\n3\t1\tU1\tOPA1612\tSOIC-8\r\n' +
  '4\t1\t\tPCB rev B\r\n');
fs.writeFileSync(path.join(work, 'preampC.BOM'), 'PREAMP BOARD   Revision: C\r\n\r\n' +
  'Item\tQuantity\tReference\tPart\tPCB Footprint\r\n______\r\n\r\n' +
  '1\t5\tC1,C2,C3,C4,C5\t100nF\tC_0603\r\n2\t2\tR1,R2\t10k\tR_0603\r\n3\t1\tU1\tOPA1612\tSOIC-8\r\n' +
  '4\t1\t\tPCB rev C\r\n');

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 860 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  await page.goto(pathToFileURL(path.join(path.resolve(pageDir), 'index.html')).href);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.click('#workbook');
  await (await page.$('#files')).uploadFile(path.join(work, 'amp.BOM'), path.join(work, 'preamp.BOM'));
  await page.waitForFunction(() => Number(document.body.dataset.runs || 0) > 0);
  await page.$$eval('.report details', (all) => { all[all.length - 1].open = true; });
  await (await page.$('#purchase-files')).uploadFile(path.join(work, 'amp.BOM'), path.join(work, 'preamp.BOM'));
  await page.waitForFunction(() => document.querySelectorAll('.purchase-boards').length === 2);
  const boards = await page.$$('.purchase-boards');
  await boards[1].click({ clickCount: 3 });
  await boards[1].type('25');
  await page.click('#spares', { clickCount: 3 });
  await page.type('#spares', '5');
  await page.click('#make-purchase-list');
  await page.waitForFunction(() => document.querySelector('#purchase-result a') !== null);
  await (await page.$('#old-report')).uploadFile(path.join(work, 'preamp.BOM'));
  await (await page.$('#new-report')).uploadFile(path.join(work, 'preampC.BOM'));
  await page.waitForFunction(() => document.getElementById('new-read').textContent.includes('parts'));
  await page.click('#compare');
  await page.waitForFunction(() => document.querySelector('#compare-result .summary') !== null);
  await page.screenshot({ path: output, fullPage: true });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(output);
