// The web page's speed on one report, in Debian's Chromium: the core's conversion of both
// lists (the bytes into WebAssembly and the lists out) and the whole page's run (the file
// input to the links and previews shown), each the median of runs after the first.
// Usage: node bench/web_bench.mjs PAGE_FOLDER REPORT [RUNS]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [pageDir, report, runsArg = '30'] = process.argv.slice(2);
const runs = Number(runsArg);
const source = path.join(path.dirname(new URL(import.meta.url).pathname), '..');
const puppeteer = createRequire(path.join(source, 'web', 'node_modules', 'x.js'))('puppeteer-core');
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.join(path.resolve(pageDir), 'index.html')).href);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');

  const bytes = Array.from(fs.readFileSync(report));
  const core = await page.evaluate((bytes, runs) => {
    const report = new Uint8Array(bytes);
    const times = [];
    for (let i = 0; i <= runs; ++i) {
      const start = performance.now();
      const result = window.kelvoPage.core.convert(report, 'bench.BOM', '05/06/24 14:03:09', ',', 3, 0);
      times.push(performance.now() - start);
      if (!result.ok || result.all.length === 0) throw new Error('the conversion failed');
    }
    return times;
  }, bytes, runs);

  const input = await page.$('#files');
  const whole = [];
  for (let i = 0; i <= Math.min(runs, 10); ++i) {
    const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
    const start = process.hrtime.bigint();
    await input.uploadFile(path.resolve(report));
    await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { polling: 'mutation' }, before);
    whole.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  console.log(`report: ${report}, ${bytes.length} bytes`);
  console.log(`core conversion on the page: first ${core[0].toFixed(2)} ms, then median ${median(core.slice(1)).toFixed(2)} ms`);
  console.log(`whole page run: first ${whole[0].toFixed(1)} ms, then median ${median(whole.slice(1)).toFixed(1)} ms`);
} finally {
  await browser.close();
}
