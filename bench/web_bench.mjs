// The web page's speed on one report, in Debian's Chromium: the core's conversion of both
// lists (the bytes into WebAssembly and the lists out), the median of RUNS after as many
// again to warm up (Chromium compiles the WebAssembly's busy functions a second time,
// faster, only after a while), and the whole page's run (the file input to the links and
// previews shown), the median of ten after the first.
// With --purchase: the purchase list of 20 copies of REPORT on the page instead (each
// run reads the 20 reports into the core and makes the .csv list's bytes), as
// purchase_bench's PurchaseListOf20 makes it natively.
// Usage: node bench/web_bench.mjs [--purchase] PAGE_FOLDER REPORT [RUNS]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const purchase = process.argv[2] === '--purchase';
const [pageDir, report, runsArg = '30'] = process.argv.slice(purchase ? 3 : 2);
const runs = Number(runsArg);
const source = path.join(path.dirname(new URL(import.meta.url).pathname), '..');
const puppeteer = createRequire(path.join(source, 'web', 'node_modules', 'x.js'))('puppeteer-core');
const sorted = (values) => values.slice().sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
// The fastest tenth: what a run takes when nothing else on the machine gets in its way.
const tenth = (values) => sorted(values)[Math.floor(values.length / 10)];

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: process.getuid() === 0 ? ['--no-sandbox'] : [],
});
try {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.join(path.resolve(pageDir), 'index.html')).href);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');

  const bytes = Array.from(fs.readFileSync(report));
  if (purchase) {
    const times = await page.evaluate((bytes, runs) => {
      const core = window.kelvoPage.core;
      const report = new Uint8Array(bytes);
      const ids = Array.from({ length: 20 }, (_, i) => 1000000 + i);
      const asked = {
        ids, boards: ids.map((_, i) => String(1 + i % 5)), spares: '2.5', sparesExtra: '2', fitAll: false,
        plain: false, partNumber: '', format: 'csv',
      };
      const times = [];
      for (let i = 0; i <= 2 * runs; ++i) {
        const start = performance.now();
        ids.forEach((id, k) => {
          if (core.addReport(id, report, 'board' + k + '.BOM').result !== 'read') throw new Error('not read');
        });
        const made = core.purchaseList(asked, '05/06/24 14:03:09', 'CP1252');
        if (made.result !== 'made' || core.bytes(made.lists[0]).length === 0) throw new Error('no purchase list');
        times.push(performance.now() - start);
      }
      ids.forEach((id) => core.dropReport(id));
      return times;
    }, bytes, runs);
    const warm = times.slice(1 + runs);
    console.log(`report: ${report}, ${bytes.length} bytes, 20 times`);
    console.log(`purchase list on the page: first ${times[0].toFixed(2)} ms, then median ${median(warm).toFixed(2)} ms, ` +
      `fastest tenth ${tenth(warm).toFixed(2)} ms`);
  } else {
    const core = await page.evaluate((bytes, runs) => {
      const report = new Uint8Array(bytes);
      const times = [];
      for (let i = 0; i <= 2 * runs; ++i) {
        const start = performance.now();
        const result = window.kelvoPage.core.convert(report, 'bench.BOM', '05/06/24 14:03:09',
          { all: true, count: true, workbook: false, delimiter: ',', codePage: 'CP1252' });
        times.push(performance.now() - start);
        if (result.result !== 'converted' || result.lists.length === 0) throw new Error('the conversion failed');
      }
      return times;
    }, bytes, runs);

    const input = await page.$('#files');
    const whole = [];
    for (let i = 0; i <= 10; ++i) {
      const before = await page.evaluate(() => Number(document.body.dataset.runs || 0));
      const start = process.hrtime.bigint();
      await input.uploadFile(path.resolve(report));
      await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, { polling: 'mutation' }, before);
      whole.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    console.log(`report: ${report}, ${bytes.length} bytes`);
    const warm = core.slice(1 + runs);
    console.log(`core conversion on the page: first ${core[0].toFixed(2)} ms, ` +
      `median of the first ${runs} after it ${median(core.slice(1, 1 + runs)).toFixed(2)} ms, ` +
      `then median ${median(warm).toFixed(2)} ms, fastest tenth ${tenth(warm).toFixed(2)} ms`);
    console.log(`whole page run: first ${whole[0].toFixed(1)} ms, then median ${median(whole.slice(1)).toFixed(1)} ms`);
  }
} finally {
  await browser.close();
}
