// The web page driven in Debian's Chromium as a person would: options ticked, reports
// given to the file input, the links' files read back. Its lists must be kelvo-convert's
// bytes (the date-time line aside), its workbook the same cells as kelvo-convert's (both
// read by openpyxl), its failures the window's texts, and it must ask for nothing outside
// its own folder.
// Usage: node page_test.mjs http|file PAGE_FOLDER KELVO_CONVERT NODE_MODULES
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [mode, pageDir, kelvoConvertArg, nodeModules] = process.argv.slice(2);
if (!['http', 'file'].includes(mode) || !pageDir || !kelvoConvertArg || !nodeModules) {
  console.error('usage: node page_test.mjs http|file PAGE_FOLDER KELVO_CONVERT NODE_MODULES');
  process.exit(2);
}
const kelvoConvert = path.resolve(kelvoConvertArg);
const puppeteer = createRequire(path.resolve(nodeModules, 'x.js'))('puppeteer-core');
const here = path.dirname(new URL(import.meta.url).pathname);
const exampleReport = path.join(here, '..', '..', 'examples', 'amp.BOM');

// Small reports, each showing a rule the lists must keep.
const utf8 = (text) => Buffer.from(text, 'utf8');
const fixtures = {
  'amp.BOM': fs.readFileSync(exampleReport),
  // Item 0, an item without references, a continuation line, extra columns and quoted fields.
  'rules.BOM': utf8('RULES BOARD\r\n\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\tNote\r\n____\r\n\r\n' +
    '0\t1\tR1\t0603\tR_0603\r\n1\t5\tR2,R3,R4,\t1E3\tR_0603\r\n\t\tR5,R6\r\n2\t1\t\tPCB rev A\r\n' +
    '3\t4\t\tM3 screw\t\tfrom stock\r\n4\t2\t"C1,C2"\t"=SUM(A1)"\tC_0603\r\n5\t1\tC3\t=SUM(A1)\tC_0603\r\n' +
    '6\t1\tU1\t10%, "tol"\tSOIC-8\textra\tmore\r\n7\t1\tX\tjumper\r\n'),
  // Texts a cell must keep as they stand, and ones no cell may hold.
  'cells.BOM': utf8('CELLS \u00b5\u03a9 _x0042_\r\nItem\tQuantity\tReference\tPart\r\n\r\n' +
    '1\t1\tR1\t_x0042_ and _X00a9_\r\n2\t1\tR2\tbell\u0007 and \u0001\r\n3\t1\tR3\tnon\uFFFEchar\r\n' +
    '4\t1\tR4\t\u00b1 5% \u2126\r\n5\t1\tR5\tdel\u007f c1\u0081 nel\u0085 fffd\uFFFD \uFDD0 \uFDEF \u{1FFFE}\r\n'),
  // CP1252 bytes: micro, plus-minus, euro, and 0x81, which CP1252 leaves undefined.
  'cp1252.BOM': Buffer.concat([utf8('CP1252 BOARD\r\n\r\n1\t2\tC1,C2\t10'), Buffer.from([0xb5]),
    utf8('F '), Buffer.from([0xb1, 0x31, 0x30, 0x25, 0x20, 0x80]), utf8(' '), Buffer.from([0x81]), utf8('\r\n')]),
  // CP932 bytes, trail bytes 0x5C among them (hyou, so) and ED40 of the NEC extension.
  'cp932.BOM': Buffer.concat([utf8('JP BOARD '), Buffer.from([0x95, 0x5c, 0x83, 0x5c]), utf8('\r\n\r\n'),
    utf8('Item\tQuantity\tReference\tPart\tMemo\r\n'), utf8('1\t1\tR1\t'), Buffer.from([0x92, 0xef, 0x8d, 0x52]),
    utf8('\t'), Buffer.from([0xed, 0x40]), utf8('\r\n2\t1\tR2\t'), Buffer.from([0x82, 0xa0, 0x5c]), utf8('\r\n')]),
};
// A report with 9,999 references and one past the limit.
const refs = (n) => Array.from({ length: n }, (_, i) => 'R' + (i + 1)).join(',');
fixtures['big.BOM'] = utf8('BIG\r\n\r\n1\t9999\t' + refs(9999) + '\t10k\r\n');
const failing = {
  'notabom.BOM': [utf8('just a note\r\nwith no items\r\n')],
  'empty.BOM': [Buffer.alloc(0)],
  'overflow.BOM': [utf8('OVER\r\n\r\n1\t10000\t' + refs(10000) + '\t10k\r\n')],
  'badqty.BOM': [utf8('BAD\r\n\r\n1\t1\tR1\t10k\r\n2\tx2\tR2\t1k\r\n')],
};

let work;
let browser;
let page;
let pageUrl;
let server;
const requests = [];

function withDateMasked(bytes) {
  const lines = Buffer.from(bytes).toString('latin1').split('\r\n');
  lines[2] = '<date>';
  return lines.join('\r\n');
}

/// kelvo-convert's outputs of a report, written in a folder of their own.
function nativeOutputs(name, bytes, args) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.writeFileSync(path.join(dir, name), bytes);
  const run = spawnSync(kelvoConvert, [...args, name], { cwd: dir, encoding: 'utf8' });
  if (run.status !== 0) {
    const error = new Error(`kelvo-convert ${name} failed: ${run.stderr}`);
    error.stderr = run.stderr;
    throw error;
  }
  nativeWarnings[name] = run.stderr.trim().split('\n').filter((line) => line !== '')
    .map((line) => line.replace(`${name}: `, ''));
  return dir;
}
const nativeWarnings = {};

/// What kelvo-convert prints when it fails on a report in dir (written there unless
/// bytes is null): its lines, each without the report's name before it.
function nativeFailure(name, bytes, args = [], dir = fs.mkdtempSync(path.join(work, 'native-'))) {
  if (bytes !== null) fs.writeFileSync(path.join(dir, name), bytes);
  const run = spawnSync(kelvoConvert, [...args, name], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 1, `kelvo-convert ${name}: ${run.stderr}`);
  return run.stderr.trim().split('\n').map((line) => line.replace(`${name}: `, ''));
}

/// kelvo-convert's warning as the page words it: the page has a code page to choose, no option.
const pageWarning = (text) => text.replace('(--encoding names another code page)', '(choose another code page above)');

/// Ticks the page's options as a person would.
async function setOptions({ delimiter = ',', workbook = false, codePage = null } = {}) {
  const set = async (id, on) => {
    if ((await page.$eval('#' + id, (box) => box.checked)) !== on) await page.click('#' + id);
  };
  await set('all-parts', true);
  await set('parts-count', true);
  await set('workbook', workbook);
  await page.click(delimiter === ',' ? '#comma' : '#tab');
  // Another code page converts the reports shown again: that run ends first.
  if (codePage && (await page.$eval('#code-page', (select) => select.value)) !== codePage) {
    const shown = await page.$$eval('#results .report', (sections) => sections.length);
    const runs = await runsOnPage();
    await page.select('#code-page', codePage);
    if (shown > 0) await runsPast(runs + 1);
  }
}

/// Gives the page the reports through its file input, written in a folder of their own: a
/// number stands for a file of that many bytes that takes no room on disk.
async function chooseFiles(names, files) {
  const dir = fs.mkdtempSync(path.join(work, 'upload-'));
  const paths = names.map((name) => {
    const file = path.join(dir, name);
    if (typeof files[name] === 'number') {
      fs.writeFileSync(file, '');
      fs.truncateSync(file, files[name]);
    } else {
      fs.writeFileSync(file, files[name][0] instanceof Buffer ? files[name][0] : files[name]);
    }
    return file;
  });
  await (await page.$('#files')).uploadFile(...paths);
  return dir;
}

const runsOnPage = () => page.evaluate(() => Number(document.body.dataset.runs || 0));
const runsPast = (n) =>
  page.waitForFunction((k) => Number(document.body.dataset.runs || 0) >= k, { timeout: 60000 }, n);

/// What the page shows: each report's section with its links' files (null for a link
/// that gives nothing), and the zip of them all.
function shownOnPage() {
  return page.evaluate(async () => {
    const bytesOf = async (href) => {
      try {
        return Array.from(new Uint8Array(await (await fetch(href)).arrayBuffer()));
      } catch (error) {
        return null;
      }
    };
    const reports = [];
    for (const section of document.querySelectorAll('#results .report')) {
      const links = [];
      for (const a of section.querySelectorAll('a[download]')) links.push({ name: a.download, bytes: await bytesOf(a.href) });
      reports.push({
        name: section.querySelector('h2').textContent,
        failures: Array.from(section.querySelectorAll('.failure'), (p) => p.textContent),
        notices: Array.from(section.querySelectorAll('.notice'), (p) => p.textContent),
        previews: Array.from(section.querySelectorAll('.preview'), (p) => p.textContent),
        links,
      });
    }
    const all = document.querySelector('#download-all a');
    return {
      reports,
      all: all ? { name: all.download, bytes: await bytesOf(all.href) } : null,
      status: document.getElementById('status').textContent,
    };
  });
}

/// Ticks the page's options as a person would, gives it the reports and returns what it shows.
async function convertOnPage(names, { delimiter = ',', workbook = false, codePage = null, files = fixtures } = {}) {
  await setOptions({ delimiter, workbook, codePage });
  const runs = await runsOnPage();
  await chooseFiles(names, files);
  await runsPast(runs + 1);
  return shownOnPage();
}

/// The names and bytes of a zip's entries, read by Python's zipfile.
function zipEntries(bytes) {
  const zip = path.join(fs.mkdtempSync(path.join(work, 'zip-')), 'all.zip');
  fs.writeFileSync(zip, Buffer.from(bytes));
  const script = 'import json, sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps([[i.filename, list(z.read(i))] for i in z.infolist()]))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, zip], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

/// The cells of a workbook: loaded by openpyxl (types, bold, frozen panes), each text as
/// a spreadsheet shows it, read from the sheet's XML with its _xHHHH_ escapes decoded
/// (openpyxl leaves most of them as they stand); the date-time cell masked.
function workbookCells(file, reports = null) {
  const script = `
import json, re, sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
z = zipfile.ZipFile(sys.argv[1])
def text(node):
    return ''.join(t.text or '' for t in node.iter(M + 't'))
def shown(raw):
    decoded = re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), raw)
    return decoded.encode('utf-16', 'surrogatepass').decode('utf-16')
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    shared = [text(si) for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall(M + 'si')]
targets = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}
texts = {}
for sheet in ET.fromstring(z.read('xl/workbook.xml')).iter(M + 'sheet'):
    target = targets[sheet.get(R + 'id')].lstrip('/')
    target = target if target.startswith('xl/') else 'xl/' + target
    for c in ET.fromstring(z.read(target)).iter(M + 'c'):
        if c.get('t') == 's':
            texts[(sheet.get('name'), c.get('r'))] = shown(shared[int(c.find(M + 'v').text)])
        elif c.get('t') == 'inlineStr':
            texts[(sheet.get('name'), c.get('r'))] = shown(text(c.find(M + 'is')))
book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    def cell(c):
        value = texts[(sheet.title, c.coordinate)] if isinstance(c.value, str) else c.value
        fill = c.fill.fgColor.rgb[-6:] if c.fill is not None and c.fill.fill_type == 'solid' else None
        return [type(c.value).__name__, value, bool(c.font and c.font.b), fill, bool(c.font and c.font.strike)]
    rows = [[cell(c) for c in row] for row in sheet.iter_rows()]
    if len(rows) > 2 and rows[2]: rows[2] = 'date'
    # A job of several reports: the lines that name them and the date-time line.
    for i in range(1, int(sys.argv[2]) + 2 if len(sys.argv) > 2 else 0): rows[i] = 'masked'
    out.append({'name': sheet.title, 'freeze': sheet.freeze_panes, 'rows': rows})
print(json.dumps(out))
`;
  const args = ['-W', 'ignore', '-c', script, file, ...(reports === null ? [] : [String(reports)])];
  return JSON.parse(execFileSync('/usr/bin/python3', args, { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvo-web-'));
  if (mode === 'http') {
    const root = fs.realpathSync(pageDir);
    server = http.createServer((req, res) => {
      const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
      if (!file.startsWith(root + path.sep) && file !== root + '/') return res.writeHead(403).end();
      const target = file.endsWith('/') ? path.join(file, 'index.html') : file;
      fs.readFile(target, (error, data) => {
        if (error) return res.writeHead(404).end();
        const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
        res.writeHead(200, { 'Content-Type': types[path.extname(target)] || 'text/plain' }).end(data);
      });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    pageUrl = `http://127.0.0.1:${server.address().port}/`;
  } else {
    pageUrl = pathToFileURL(path.join(fs.realpathSync(pageDir), 'index.html')).href;
  }
  browser = await puppeteer.launch({
    executablePath: process.env.KELVO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000 })
    .catch((error) => { throw new Error(`the page did not start: ${pageErrors.join('; ') || error}`); });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const delimiter of [',', '\t']) {
  test(`lists are kelvo-convert's bytes, delimiter ${JSON.stringify(delimiter)}`, async () => {
    const names = Object.keys(fixtures);
    const shown = await convertOnPage(names, { delimiter });
    const extension = delimiter === ',' ? 'csv' : 'txt';
    assert.deepEqual(shown.reports.map((r) => r.name), names);
    for (const report of shown.reports) {
      assert.deepEqual(report.failures, [], report.name);
      const base = report.name.replace(/\.BOM$/, '');
      assert.deepEqual(report.links.map((l) => l.name), [`${base}All.${extension}`, `${base}Cnt.${extension}`]);
      const dir = nativeOutputs(report.name, fixtures[report.name], delimiter === ',' ? [] : ['-t']);
      for (const link of report.links) {
        const native = fs.readFileSync(path.join(dir, link.name));
        assert.equal(withDateMasked(link.bytes), withDateMasked(native), `${link.name} differs from kelvo-convert's`);
      }
    }
    // Previews in the report's code page: CP932 chosen, its letters shown.
    const jp = shown.reports.find((r) => r.name === 'cp932.BOM');
    assert.ok(jp.previews.length === 2);
    assert.ok(shown.all && shown.all.name === 'kelvo-lists.zip', 'several reports give one zip of them all');
  });
}

test('the date-time line is the browser\'s short date, then its time unless it is midnight', async () => {
  for (const moment of ['2024-03-05T00:00:00', '2024-03-05T13:04:05']) {
    // The page's clock stopped at the moment (local time), for one batch.
    const expected = await page.evaluate((at) => {
      const RealDate = Date;
      const fixed = new RealDate(at);
      window.kelvoTest = { RealDate };
      window.Date = class extends RealDate {
        constructor(...args) {
          super(...(args.length > 0 ? args : [fixed.getTime()]));
        }
      };
      const date = fixed.toLocaleDateString(undefined, { dateStyle: 'short' });
      return at.endsWith('T00:00:00') ? date : date + ' ' + fixed.toLocaleTimeString(undefined, { timeStyle: 'medium' });
    }, moment);
    let shown;
    try {
      shown = await convertOnPage(['amp.BOM']);
    } finally {
      await page.evaluate(() => { window.Date = window.kelvoTest.RealDate; });
    }
    for (const link of shown.reports[0].links) {
      assert.equal(Buffer.from(link.bytes).toString('utf8').split('\r\n')[2], expected, `${moment}: ${link.name}`);
    }
  }
});

test('previews decode a report in the chosen code page', async () => {
  const shown = await convertOnPage(['cp932.BOM', 'cp1252.BOM', 'cells.BOM'], { codePage: 'CP932' });
  assert.match(shown.reports[0].previews[0], /JP BOARD 表ソ/);
  assert.match(shown.reports[0].previews[0], /抵抗/);
  assert.match(shown.reports[2].previews[1], /± 5% \u2126/);
  const western = await convertOnPage(['cp1252.BOM'], { codePage: 'CP1252' });
  assert.match(western.reports[0].previews[0], /10µF ±10% €/);
});

test('the code page is the one of the browser\'s language, by the programs\' table', async () => {
  const cases = [['ja-JP', 'CP932'], ['zh-CN', 'CP936'], ['zh-Hant', 'CP950'], ['ko', 'CP949'], ['ru-RU', 'CP1251'],
    ['sr-Latn-RS', 'CP1250'], ['th', 'CP874'], ['de-DE', 'CP1252']];
  for (const [language, codePage] of cases) {
    const other = await browser.newPage();
    try {
      await other.evaluateOnNewDocument((tag) => {
        Object.defineProperty(navigator, 'language', { get: () => tag });
      }, language);
      await other.goto(pageUrl);
      await other.waitForFunction(() => document.body.dataset.state === 'ready');
      assert.equal(await other.$eval('#code-page', (select) => select.value), codePage, language);
    } finally {
      await other.close();
    }
  }
});

test('the workbook has kelvo-convert\'s cells, read back by openpyxl', async () => {
  const cases = [
    ['rules.BOM', 'CP1252'], ['cells.BOM', 'CP1252'], ['amp.BOM', 'CP1252'], ['cp1252.BOM', 'CP1252'],
    ['cp932.BOM', 'CP932'], ['big.BOM', 'CP1252'],
  ];
  for (const [name, codePage] of cases) {
    const shown = await convertOnPage([name], { workbook: true, codePage });
    const report = shown.reports[0];
    assert.deepEqual(report.failures, [], name);
    const book = report.links.find((l) => l.name === name.replace(/\.BOM$/, '.xlsx'));
    assert.ok(book, `${name}: a workbook link`);
    const pageBook = path.join(work, 'page-' + book.name);
    fs.writeFileSync(pageBook, Buffer.from(book.bytes));
    const dir = nativeOutputs(name, fixtures[name], ['-x', '--encoding', codePage]);
    assert.deepEqual(workbookCells(pageBook), workbookCells(path.join(dir, book.name)), `${name}: cells differ`);
    assert.deepEqual(report.notices, nativeWarnings[name].map(pageWarning), `${name}: the warnings`);
  }
});

test('a workbook cell holds 32,767 characters, one more fails as kelvo-convert\'s does', async () => {
  // Characters, not bytes: the first is 65,534 bytes long.
  const report = (part) => utf8('LONG\r\n\r\n1\t1\tR1\t' + part + '\r\n');
  const files = { 'fits.BOM': [report('\u00b5'.repeat(32767))], 'long.BOM': [report('x'.repeat(32768))] };
  const shown = await convertOnPage(['fits.BOM', 'long.BOM'], { workbook: true, files });
  assert.deepEqual(shown.reports[0].failures, []);
  assert.deepEqual(shown.reports[0].links.map((l) => l.name), ['fitsAll.csv', 'fitsCnt.csv', 'fits.xlsx']);
  nativeOutputs('fits.BOM', files['fits.BOM'][0], ['-x']);
  assert.deepEqual(shown.reports[1].failures, nativeFailure('long.BOM', files['long.BOM'][0], ['-x']));
  assert.deepEqual(shown.reports[1].links.map((l) => l.name), ['longAll.csv', 'longCnt.csv']);
});

test('workbook columns are as wide as kelvo-convert\'s', async () => {
  // A text past the widest column, characters of two bytes, a column of numbers under a
  // short heading.
  const report = utf8('WIDTHS\r\n\r\nItem\tQuantity\tReference\tPart\tNote\r\n____\r\n\r\n' +
    '1\t2\tR1,R2\t' + 'w'.repeat(70) + '\t' + '\u00b5\u03a9'.repeat(5) + '\r\n');
  const shown = await convertOnPage(['widths.BOM'], { workbook: true, files: { 'widths.BOM': [report] } });
  const book = shown.reports[0].links.find((l) => l.name === 'widths.xlsx');
  const pageBook = path.join(work, 'page-widths.xlsx');
  fs.writeFileSync(pageBook, Buffer.from(book.bytes));
  const dir = nativeOutputs('widths.BOM', report, ['-x']);
  // libxlsxwriter stores a width of n characters as n and the padding of its cells.
  const widths = (file) => JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, math, sys, openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[math.floor(s.column_dimensions[get_column_letter(c)].width) for c in range(1, s.max_column + 1)]
                  for s in book.worksheets]))`, file], { encoding: 'utf8' }));
  const pageWidths = widths(pageBook);
  assert.deepEqual(pageWidths, widths(path.join(dir, 'widths.xlsx')));
  for (const width of [6, 12, 60]) assert.ok(pageWidths[0].includes(width), `a column ${width} wide: ${pageWidths}`);
});

test('a report of 64 MiB is read, one byte more is refused, as kelvo-convert does', async () => {
  const bound = 64 << 20;
  await setOptions();
  const runs = await runsOnPage();
  const dir = await chooseFiles(['bound.BOM', 'past.BOM'], { 'bound.BOM': bound, 'past.BOM': bound + 1 });
  await runsPast(runs + 1);
  const shown = await shownOnPage();
  for (const report of shown.reports) {
    assert.deepEqual([...report.notices, ...report.failures], nativeFailure(report.name, null, [], dir), report.name);
  }
  assert.deepEqual(shown.reports[1].failures, ['File Error... (past.BOM: larger than 64 MiB)']);
});

test('failures show the window\'s texts, the report named', async () => {
  const names = Object.keys(failing);
  const shown = await convertOnPage([...names, 'amp.BOM'], { files: { ...failing, 'amp.BOM': [fixtures['amp.BOM']] } });
  assert.deepEqual(shown.reports.map((r) => r.name), [...names, 'amp.BOM']);
  // Each as kelvo-convert tells it, whole: the text, then why where the text alone does not
  // say it (an overflow's does, after its notice), the line of a conversion error.
  for (const report of shown.reports.slice(0, -1)) {
    assert.deepEqual(report.links, [], `${report.name}: nothing to download`);
    assert.deepEqual([...report.notices, ...report.failures], nativeFailure(report.name, failing[report.name][0]),
      report.name);
    assert.equal(report.failures.length, 1, report.name);
  }
  assert.deepEqual(shown.reports.find((r) => r.name === 'overflow.BOM').failures, ['parts count overflow']);
  // The report that converted still gives its lists, in the zip too.
  assert.equal(shown.reports.at(-1).links.length, 2);
  assert.ok(shown.all, 'a zip of what was converted');
});

test('the zip of all reports holds every file', async () => {
  const shown = await convertOnPage(['amp.BOM', 'rules.BOM'], { workbook: true });
  const zip = path.join(work, shown.all.name);
  fs.writeFileSync(zip, Buffer.from(shown.all.bytes));
  const names = execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', zip],
    { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(names.sort(), ['amp.xlsx', 'ampAll.csv', 'ampCnt.csv', 'rules.xlsx', 'rulesAll.csv', 'rulesCnt.csv']);
});

test('a report the page cannot hold fails alone, the rest of the batch converted', async () => {
  const large = (title) => [utf8(title + '\r\n\r\n1\t1\tR1\t' + 'x'.repeat(70000) + '\r\n')];
  const files = {
    'amp.BOM': [fixtures['amp.BOM']], 'rules.BOM': [fixtures['rules.BOM']], 'cp1252.BOM': [fixtures['cp1252.BOM']],
    // The module's allocation gives nothing for these two, one after the other.
    'nomem-a.BOM': large('A'), 'nomem-b.BOM': large('B'),
    // The browser cannot hold this one's bytes.
    'unreadable.BOM': [fixtures['amp.BOM']],
    // Past the core's bound: it fails as natively, before its bytes go into the module.
    'huge.BOM': (64 << 20) + 1,
  };
  const names = ['amp.BOM', 'nomem-a.BOM', 'huge.BOM', 'rules.BOM', 'nomem-b.BOM', 'unreadable.BOM', 'cp1252.BOM'];
  const cannotHold = ['nomem-a.BOM', 'nomem-b.BOM', 'unreadable.BOM'];
  await setOptions();
  await page.evaluate(() => {
    const m = window.kelvoPage.core.m;
    const malloc = m._malloc;
    const read = File.prototype.arrayBuffer;
    window.kelvoTest = { malloc, read, asked: [] };
    m._malloc = (size) => {
      window.kelvoTest.asked.push(size);
      return size >= 65536 ? 0 : malloc(size);
    };
    File.prototype.arrayBuffer = function () {
      if (this.name !== 'unreadable.BOM') return read.call(this);
      return Promise.reject(new RangeError('Array buffer allocation failed'));
    };
  });
  let shown;
  let asked;
  let dir;
  try {
    const runs = await runsOnPage();
    dir = await chooseFiles(names, files);
    await runsPast(runs + 1);
    shown = await shownOnPage();
  } finally {
    asked = await page.evaluate(() => {
      window.kelvoPage.core.m._malloc = window.kelvoTest.malloc;
      File.prototype.arrayBuffer = window.kelvoTest.read;
      return window.kelvoTest.asked;
    });
  }
  const native = spawnSync(kelvoConvert, ['huge.BOM'], { cwd: dir, encoding: 'utf8' });
  assert.equal(native.status, 1);
  assert.deepEqual(shown.reports.map((r) => r.name), names);
  for (const report of shown.reports) {
    if (cannotHold.includes(report.name)) {
      assert.deepEqual(report.failures,
        [`This page cannot hold ${report.name} in the browser's memory: convert it with kelvo-convert.`]);
    } else if (report.name === 'huge.BOM') {
      assert.deepEqual(report.failures, [native.stderr.trim().replace(/^huge\.BOM: /, '')]);
    } else {
      assert.deepEqual(report.failures, [], report.name);
      const base = report.name.replace(/\.BOM$/, '');
      assert.deepEqual(report.links.map((l) => l.name), [`${base}All.csv`, `${base}Cnt.csv`]);
    }
    if (report.failures.length > 0) assert.deepEqual(report.links, [], report.name);
  }
  assert.ok(asked.every((size) => size < 64 << 20), 'the report past the bound was never copied into the module');
  assert.deepEqual(zipEntries(shown.all.bytes).map(([name]) => name),
    ['ampAll.csv', 'ampCnt.csv', 'rulesAll.csv', 'rulesCnt.csv', 'cp1252All.csv', 'cp1252Cnt.csv']);
  assert.equal(shown.status, '7 reports: 3 converted, 4 failed.');
});

test('reports chosen while a batch converts wait for it: no dead link, the zip holds what is shown', async () => {
  await setOptions();
  // slow.BOM is read only once the test says so; each batch's page is noted as it ends.
  await page.evaluate(() => {
    const read = File.prototype.arrayBuffer;
    const test = { read, ended: [] };
    test.gate = new Promise((resolve) => { test.open = resolve; });
    window.kelvoTest = test;
    File.prototype.arrayBuffer = function () {
      return this.name === 'slow.BOM' ? test.gate.then(() => read.call(this)) : read.call(this);
    };
    test.observer = new MutationObserver(() => test.ended.push({
      reports: Array.from(document.querySelectorAll('#results .report'), (section) =>
        [section.querySelector('h2').textContent,
          ...Array.from(section.querySelectorAll('a[download]'), (a) => a.download)]),
      all: document.querySelector('#download-all a') !== null,
    }));
    test.observer.observe(document.body, { attributes: true, attributeFilter: ['data-runs'] });
  });
  let ended;
  let shown;
  try {
    const runs = await runsOnPage();
    await chooseFiles(['amp.BOM', 'slow.BOM', 'rules.BOM'], { ...fixtures, 'slow.BOM': fixtures['amp.BOM'] });
    await page.waitForFunction(() => document.querySelectorAll('#results .report').length === 1);
    await chooseFiles(['cp1252.BOM', 'cells.BOM'], fixtures);
    await page.waitForFunction((n) => document.getElementById('status').textContent.includes('meanwhile') ||
      Number(document.body.dataset.runs || 0) > n, {}, runs);
    assert.equal(await page.$eval('#status', (p) => p.textContent),
      'Converting 3 report(s)… Then 2 more, chosen meanwhile.');
    await page.evaluate(() => window.kelvoTest.open());
    await runsPast(runs + 2);
    shown = await shownOnPage();
  } finally {
    ended = await page.evaluate(() => {
      File.prototype.arrayBuffer = window.kelvoTest.read;
      window.kelvoTest.observer.disconnect();
      return window.kelvoTest.ended;
    });
  }
  const links = shown.reports.flatMap((r) => r.links);
  for (const link of links) assert.notEqual(link.bytes, null, `${link.name}: a dead link`);
  const entries = zipEntries(shown.all.bytes);
  assert.deepEqual(entries.map(([name]) => name), links.map((l) => l.name));
  assert.deepEqual(entries, links.map((l) => [l.name, l.bytes]));
  // Each batch whole, in the order chosen.
  assert.deepEqual(ended, [
    { reports: [['amp.BOM', 'ampAll.csv', 'ampCnt.csv'], ['slow.BOM', 'slowAll.csv', 'slowCnt.csv'],
      ['rules.BOM', 'rulesAll.csv', 'rulesCnt.csv']], all: true },
    { reports: [['cp1252.BOM', 'cp1252All.csv', 'cp1252Cnt.csv'], ['cells.BOM', 'cellsAll.csv', 'cellsCnt.csv']],
      all: true },
  ]);
  assert.equal(shown.status, '2 reports: 2 converted.');
});

test('files take plain names, distinct in the batch, in their links and in the zip', async () => {
  // The report's name, then the name its files take before their endings.
  const cases = [
    ['..\\..\\evil.BOM', '_.._evil'],
    ['bidi\u202Efdp.BOM', 'bidi_fdp'],
    ['marks\u200E\u200F\u202A\u2066\u2069.BOM', 'marks_____'],
    ['..hidden.BOM', 'hidden'],
    [' .space.BOM', 'space'],
    ['tab\there\u0085\u007f.BOM', 'tab_here__'],
    ['a:b.BOM', 'a_b'],
    ['a?b.BOM', 'a_b (2)'],
    ['AMP.BOM', 'AMP'],
    ['amp.BOM', 'amp (2)'],
    ['\u00c4rger.BOM', '\u00c4rger'],
    ['\u00e4rger.BOM', '\u00e4rger (2)'],
    ['...', 'report'],
    ['con.BOM', '_con'],
    ['LPT1.x.BOM', '_LPT1.x'],
    ['COM10.BOM', 'COM10'],
    ['\u00e9'.repeat(120) + '.BOM', '\u00e9'.repeat(100)],
  ];
  const files = Object.fromEntries(cases.map(([name]) => [name, [fixtures['amp.BOM']]]));
  const shown = await convertOnPage(cases.map(([name]) => name), { workbook: true, files });
  assert.deepEqual(shown.reports.map((r) => r.name), cases.map(([name]) => name));
  const expected = cases.flatMap(([, base]) => {
    const [stem, count] = base.split(' (');
    const n = count ? ' (' + count : '';
    return [`${stem}All${n}.csv`, `${stem}Cnt${n}.csv`, `${stem}${n}.xlsx`];
  });
  const links = shown.reports.flatMap((r) => r.links);
  assert.deepEqual(links.map((l) => l.name), expected);
  assert.deepEqual(zipEntries(shown.all.bytes), links.map((l) => [l.name, l.bytes]));
});

test('the keyboard reaches every option and the file input', async () => {
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  const reached = new Set();
  for (let i = 0; i < 8; ++i) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.name));
  }
  for (const id of ['all-parts', 'parts-count', 'workbook', 'comma', 'code-page', 'files']) {
    assert.ok(reached.has(id), `Tab never reaches ${id}: ${[...reached]}`);
  }
  // Space ticks a box, as in the window.
  await page.focus('#workbook');
  const before = await page.$eval('#workbook', (box) => box.checked);
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#workbook', (box) => box.checked), !before);
});

test('no request leaves the page\'s folder', () => {
  const base = pageUrl.slice(0, pageUrl.lastIndexOf('/') + 1);
  const outside = requests.filter((url) => !url.startsWith(base) && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(outside, []);
  assert.ok(requests.some((url) => url.endsWith('kelvo-core.js')), 'the requests were seen');
});

// Two revisions of a board: a part changed, references added and removed, a quantity
// changed, a column only one revision has, a reference listed twice.
const revisions = {
  'old.BOM': utf8('OLD BOARD\r\n\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\tMPN\r\n____\r\n\r\n' +
    '1\t2\tR1,R2\t10k\tR_0603\tRC0603-10K\r\n2\t1\tC1\t100n\tC_0603\tCC0603-100N\r\n3\t1\tU1\tLM358\tSOIC-8\r\n' +
    '4\t1\tC9\t10u DNP\tC_0805\r\n'),
  'new.BOM': utf8('NEW BOARD \u00b5\r\n\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\tMPN\tNote\r\n____\r\n\r\n' +
    '1\t3\tR1,R2,R3\t10k\tR_0603\tRC0603-10K\r\n2\t1\tC1\t1u\tC_0603\tCC0603-1U\r\n3\t1\tU2\tLM358\tSOIC-8\t\tnew\r\n' +
    '4\t1\tR3\t1k\tR_0603\r\n5\t2\t"C5,C6"\t"=SUM(A1)"\tC_0603\r\n'),
  'cp932.BOM': fixtures['cp932.BOM'],
  'cp932new.BOM': Buffer.concat([fixtures['cp932.BOM'], utf8('3\t1\tR3\t'), Buffer.from([0x92, 0xef, 0x8d, 0x52]),
    utf8('\t'), Buffer.from([0x82, 0xa0]), utf8('\r\n')]),
  'amp.BOM': fixtures['amp.BOM'],
  'rules.BOM': fixtures['rules.BOM'],
  'cp1252.BOM': fixtures['cp1252.BOM'],
  'negative.BOM': utf8('NEG\r\n\r\n1\t-2\tR1,R2\t10k\r\n'),
  'notabom.BOM': failing['notabom.BOM'][0],
};

/// The lines of a job's list with the lines that name its reports and the date-time line
/// masked: the page names files, kelvo-convert paths, and the page's date is the browser's.
function withHeaderMasked(bytes, reports) {
  const lines = Buffer.from(bytes).toString('latin1').split('\r\n');
  for (let i = 1; i <= reports + 1; ++i) lines[i] = '<masked>';
  return lines.join('\r\n');
}

/// kelvo-convert run in a folder of its own holding the reports: its outputs' folder and
/// its stderr's lines.
function nativeJob(names, args) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  for (const name of new Set(names)) fs.writeFileSync(path.join(dir, name), revisions[name]);
  const run = spawnSync(kelvoConvert, args, { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, `kelvo-convert ${args.join(' ')}: ${run.stderr}`);
  return { dir, stderr: run.stderr.trim().split('\n').filter((text) => text !== '') };
}

/// Gives a file input of the page reports written in a folder of their own.
async function upload(selector, names) {
  const dir = fs.mkdtempSync(path.join(work, 'upload-'));
  const paths = names.map((name) => {
    fs.writeFileSync(path.join(dir, name), revisions[name]);
    return path.join(dir, name);
  });
  await (await page.$(selector)).uploadFile(...paths);
}

const runsOf = (selector, key = 'runs') => page.$eval(selector, (e, k) => Number(e.dataset[k] || 0), key);
const runsPastOf = (selector, n, key = 'runs') => page.waitForFunction((s, k, m) =>
  Number(document.querySelector(s).dataset[k] || 0) > m, { timeout: 60000 }, selector, key, n);

/// What a job shows: its links' files, notices, failures and summary.
function jobShown(selector) {
  return page.evaluate(async (s) => {
    const out = document.querySelector(s);
    const links = [];
    for (const a of out.querySelectorAll('a[download]')) {
      links.push({ name: a.download, bytes: Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())) });
    }
    return {
      links,
      notices: Array.from(out.querySelectorAll('.notice'), (p) => p.textContent),
      failures: Array.from(out.querySelectorAll('.failure'), (p) => p.textContent),
      summary: Array.from(out.querySelectorAll('.summary'), (p) => p.textContent),
    };
  }, selector);
}

/// Compares oldName with newName on the page.
async function compareOnPage(oldName, newName, { delimiter = ',', workbook = false, codePage = null } = {}) {
  await setOptions({ delimiter, workbook, codePage });
  for (const [which, name] of [['old', oldName], ['new', newName]]) {
    const runs = await runsOf(`#${which}-read`);
    await upload(`#${which}-report`, [name]);
    await runsPastOf(`#${which}-read`, runs);
  }
  const runs = await runsOf('#compare-result');
  await page.click('#compare');
  await runsPastOf('#compare-result', runs);
  return jobShown('#compare-result');
}

test('the comparison\'s lists are kelvo-convert --compare\'s bytes, its warnings and summary its words', async () => {
  for (const [oldName, newName, delimiter] of [['old.BOM', 'new.BOM', ','], ['old.BOM', 'new.BOM', '\t'],
    ['cp932.BOM', 'cp932new.BOM', ','], ['amp.BOM', 'amp.BOM', ',']]) {
    const shown = await compareOnPage(oldName, newName, { delimiter });
    const base = newName.replace(/\.BOM$/, '');
    const extension = delimiter === ',' ? 'csv' : 'txt';
    assert.deepEqual(shown.failures, [], newName);
    assert.deepEqual(shown.links.map((l) => l.name), [`${base}Diff.${extension}`, `${base}DiffCnt.${extension}`]);
    const native = nativeJob([oldName, newName], ['--compare', ...(delimiter === ',' ? [] : ['-t']), oldName, newName]);
    for (const link of shown.links) {
      assert.equal(withHeaderMasked(link.bytes, 2), withHeaderMasked(fs.readFileSync(path.join(native.dir, link.name)), 2),
        `${link.name} differs from kelvo-convert's`);
    }
    assert.deepEqual([...shown.notices, ...shown.summary], native.stderr, `${oldName} ${newName}: what is said`);
  }
});

test('the comparison\'s workbook has kelvo-convert\'s cells, a report not in UTF-8 decoded in the code page chosen', async () => {
  for (const [oldName, newName, codePage] of [['old.BOM', 'new.BOM', 'CP1252'], ['cp932.BOM', 'cp932new.BOM', 'CP932'],
    ['cp1252.BOM', 'new.BOM', 'CP1252']]) {
    const shown = await compareOnPage(oldName, newName, { workbook: true, codePage });
    const base = newName.replace(/\.BOM$/, '');
    assert.deepEqual(shown.links.map((l) => l.name), [`${base}Diff.csv`, `${base}DiffCnt.csv`, `${base}Diff.xlsx`]);
    const book = path.join(work, 'page-' + shown.links[2].name);
    fs.writeFileSync(book, Buffer.from(shown.links[2].bytes));
    const native = nativeJob([oldName, newName], ['--compare', '-x', '--encoding', codePage, oldName, newName]);
    assert.deepEqual(workbookCells(book, 2), workbookCells(path.join(native.dir, shown.links[2].name), 2),
      `${newName}: cells differ`);
    assert.deepEqual([...shown.notices, ...shown.summary], native.stderr.map(pageWarning), `${newName}: what is said`);
  }
});

test('a comparison of a report that cannot be read says why, in the report\'s line', async () => {
  for (const name of ['negative.BOM', 'notabom.BOM']) {
    await setOptions();
    const runs = await runsOf('#new-read');
    await upload('#new-report', [name]);
    await runsPastOf('#new-read', runs);
    const dir = fs.mkdtempSync(path.join(work, 'native-'));
    for (const file of ['old.BOM', name]) fs.writeFileSync(path.join(dir, file), revisions[file]);
    const run = spawnSync(kelvoConvert, ['--compare', 'old.BOM', name], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 1);
    const shown = await page.$eval('#new-read', (p) => p.textContent);
    assert.equal(shown, `${name}: ` + run.stderr.trim().replace(`${name}: `, ''));
  }
});

/// Adds reports to the page's purchase list.
async function addToPurchase(names) {
  const runs = await runsOf('#purchase-zone', 'added');
  await upload('#purchase-files', names);
  await runsPastOf('#purchase-zone', runs, 'added');
}

async function clearPurchase() {
  await page.$$eval('#purchase-reports .remove', (buttons) => buttons.forEach((b) => b.click()));
}

/// Sets the purchase list's boards and settings and makes it.
async function purchaseOnPage(boards, { spares = '0', extra = '0', fitAll = false, format = 'csv', codePage = null,
  plain = false, partNumber = 'none' }) {
  if (codePage) await page.select('#code-page', codePage);
  const inputs = await page.$$('.purchase-boards');
  assert.equal(inputs.length, boards.length);
  for (let i = 0; i < boards.length; ++i) {
    await inputs[i].click({ clickCount: 3 });
    await inputs[i].type(String(boards[i]));
  }
  for (const [id, value] of [['spares', spares], ['spares-extra', extra]]) {
    await page.click('#' + id, { clickCount: 3 });
    await page.type('#' + id, value);
  }
  if ((await page.$eval('#fit-all', (box) => box.checked)) !== fitAll) await page.click('#fit-all');
  if ((await page.$eval('#plain', (box) => box.checked)) !== plain) await page.click('#plain');
  await page.$eval('#part-number', (select, wanted) => {
    select.value = [...select.options].find((option) => option.textContent === wanted).value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, partNumber);
  await page.select('#purchase-format', format);
  const runs = await runsOf('#purchase-result');
  await page.click('#make-purchase-list');
  await runsPastOf('#purchase-result', runs);
  return jobShown('#purchase-result');
}

test('the purchase list is kelvo-convert --purchase-list\'s bytes, each report read when added', async () => {
  const names = ['old.BOM', 'new.BOM', 'rules.BOM', 'old.BOM'];
  const boards = [2, 3, 1, 5];
  await clearPurchase();
  await addToPurchase(names);
  const read = await page.$$eval('#purchase-reports tbody tr', (rows) => rows.map((row) => row.cells[2].textContent));
  const counted = (parts, rows) => `${parts} parts (Parts Count), ${rows} rows (All Parts)`;
  assert.deepEqual(read, [counted(4, 5), counted(5, 8), counted(7, 13), counted(4, 5)]);
  const cases = [
    { format: 'csv', spares: '10', extra: '1', fitAll: false, args: ['--spares', '10', '--spares-extra', '1'] },
    { format: 'txt', spares: '2.5', extra: '0', fitAll: true, args: ['--spares', '2.5', '--fit-all'] },
  ];
  for (const { format, spares, extra, fitAll, args } of cases) {
    const shown = await purchaseOnPage(boards, { spares, extra, fitAll, format });
    assert.deepEqual(shown.failures, [], format);
    assert.deepEqual(shown.links.map((l) => l.name), [`purchase-list.${format}`]);
    const reports = names.flatMap((name, i) => ['--boards', String(boards[i]), name]);
    const native = nativeJob(names, ['--purchase-list', `purchase-list.${format}`, ...args, ...reports]);
    assert.equal(withHeaderMasked(shown.links[0].bytes, names.length),
      withHeaderMasked(fs.readFileSync(path.join(native.dir, `purchase-list.${format}`)), names.length), format);
    const nativeSaid = native.stderr.filter((text) => text !== `purchase-list.${format}`);
    assert.deepEqual(shown.notices, nativeSaid, `${format}: what is said`);
  }
  await clearPurchase();
});

test('the plain order file and the part number column give kelvo-convert --plain --part-number\'s bytes', async () => {
  const names = ['old.BOM', 'new.BOM'];
  await clearPurchase();
  await addToPurchase(names);
  for (const [plain, partNumber, args] of [[true, 'MPN', ['--plain', '--part-number', 'MPN']], [false, 'MPN', ['--part-number', 'MPN']],
    [true, 'none', ['--plain']]]) {
    const shown = await purchaseOnPage([2, 3], { plain, partNumber });
    assert.deepEqual(shown.failures, [], args.join(' '));
    const native = nativeJob(names, ['--purchase-list', 'purchase-list.csv', ...args, '--boards', '2', 'old.BOM',
      '--boards', '3', 'new.BOM']);
    const nativeBytes = fs.readFileSync(path.join(native.dir, 'purchase-list.csv'));
    // A plain order file names no report and no date: its bytes are kelvo-convert's whole.
    if (plain) assert.deepEqual(Buffer.from(shown.links[0].bytes), nativeBytes, args.join(' '));
    else assert.equal(withHeaderMasked(shown.links[0].bytes, 2), withHeaderMasked(nativeBytes, 2), args.join(' '));
    assert.deepEqual(shown.notices, native.stderr.filter((text) => text !== 'purchase-list.csv'), `${args.join(' ')}: what is said`);
  }
  await purchaseOnPage([2, 3], { plain: false, partNumber: 'none' });
  await clearPurchase();
});

test('the purchase list\'s workbook has kelvo-convert\'s cells, a report not in UTF-8 decoded in the code page chosen', async () => {
  const names = ['cp932.BOM', 'new.BOM'];
  await clearPurchase();
  await addToPurchase(names);
  const shown = await purchaseOnPage([4, 1], { format: 'xlsx', codePage: 'CP932' });
  assert.deepEqual(shown.links.map((l) => l.name), ['purchase-list.xlsx']);
  const book = path.join(work, 'page-purchase-list.xlsx');
  fs.writeFileSync(book, Buffer.from(shown.links[0].bytes));
  const native = nativeJob(names, ['--purchase-list', 'purchase-list.xlsx', '--encoding', 'CP932',
    '--boards', '4', 'cp932.BOM', '--boards', '1', 'new.BOM']);
  assert.deepEqual(workbookCells(book, 2), workbookCells(path.join(native.dir, 'purchase-list.xlsx'), 2));
  assert.deepEqual(shown.notices, native.stderr.map(pageWarning));
  await clearPurchase();
});

test('the purchase list refuses what it cannot make, in the page\'s words', async () => {
  await clearPurchase();
  await addToPurchase(['old.BOM', 'negative.BOM', 'notabom.BOM']);
  // The reports that cannot be read say why when added and get no board count.
  const read = await page.$$eval('#purchase-reports tbody tr', (rows) => rows.map((row) => row.cells[2].textContent));
  for (const [i, name] of [[1, 'negative.BOM'], [2, 'notabom.BOM']]) {
    const dir = fs.mkdtempSync(path.join(work, 'native-'));
    fs.writeFileSync(path.join(dir, name), revisions[name]);
    const run = spawnSync(kelvoConvert, ['--purchase-list', 'p.csv', name], { cwd: dir, encoding: 'utf8' });
    assert.equal(read[i], run.stderr.trim().replace(`${name}: `, ''), name);
  }
  const cases = [
    [{ boards: [0] }, 'Boards of old.BOM: give a whole number from 1 to 1000000.'],
    [{ boards: [1000001] }, 'Boards of old.BOM: give a whole number from 1 to 1000000.'],
    [{ boards: [1], spares: '1000.01' }, 'Spares: give a percent from 0 to 1000, with at most two decimals.'],
    [{ boards: [1], spares: '-1' }, 'Spares: give a percent from 0 to 1000, with at most two decimals.'],
    [{ boards: [1], extra: '1.5' }, 'Spares extra: give a whole number from 0 to 1000000.'],
  ];
  for (const [{ boards, spares = '0', extra = '0' }, text] of cases) {
    const shown = await purchaseOnPage(boards, { spares, extra });
    assert.deepEqual(shown.failures, [text]);
    assert.deepEqual(shown.links, []);
  }
  await clearPurchase();
  const shown = await purchaseOnPage([], {});
  assert.deepEqual(shown.failures, ['Add the reports of the build first.']);
});

test('the part number column is offered from the added reports\' columns', async () => {
  await clearPurchase();
  await addToPurchase(['old.BOM', 'new.BOM']);
  assert.deepEqual(await page.$$eval('#part-number option', (options) => options.map((o) => o.textContent)),
    ['none', 'PCB Footprint', 'MPN', 'Note']);
  await clearPurchase();
  assert.deepEqual(await page.$$eval('#part-number option', (options) => options.map((o) => o.textContent)), ['none']);
});

test('a report\'s Remove button keeps its word on one line beside long names', async () => {
  // Reports of real boards carry long names, which squeeze the button's column.
  const long = 'Camemlenco_keyboard-ORCAD_GABRIELKEYBOARD_REVISION_B.BOM';
  revisions[long] = revisions['old.BOM'];
  await clearPurchase();
  await page.setViewport({ width: 700, height: 800 });
  try {
    await addToPurchase([long]);
    const lines = await page.$eval('#purchase-reports .remove', (button) => {
      const range = document.createRange();
      range.selectNodeContents(button);
      return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    });
    assert.equal(lines, 1);
  } finally {
    await clearPurchase();
    await page.setViewport({ width: 800, height: 600 });
  }
});

/// The first sheet of a workbook as LibreOffice reads it, as UTF-8 CSV lines.
function libreOfficeSheet(file) {
  const out = fs.mkdtempSync(path.join(work, 'lo-'));
  const run = spawnSync('soffice', [`-env:UserInstallation=file://${out}/profile`, '--headless', '--convert-to',
    'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', out, file], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  return fs.readFileSync(path.join(out, path.basename(file).replace(/\.xlsx$/, '.csv')), 'utf8').split(/\r?\n/);
}

test('a character that could not be read shows in LibreOffice as U+FFFD, as in kelvo-convert\'s workbook', async () => {
  for (const name of ['cells.BOM', 'cp1252.BOM']) {
    const shown = await convertOnPage([name], { workbook: true, codePage: 'CP1252' });
    const book = shown.reports[0].links.find((l) => l.name.endsWith('.xlsx'));
    const pageBook = path.join(fs.mkdtempSync(path.join(work, 'page-')), book.name);
    fs.writeFileSync(pageBook, Buffer.from(book.bytes));
    const dir = nativeOutputs(name, fixtures[name], ['-x', '--encoding', 'CP1252']);
    const pageLines = libreOfficeSheet(pageBook);
    const nativeLines = libreOfficeSheet(path.join(dir, book.name));
    pageLines[2] = nativeLines[2] = '<date>';
    assert.deepEqual(pageLines, nativeLines, name);
    assert.ok(pageLines.some((text) => text.includes('\ufffd')), `${name}: U+FFFD shown`);
  }
});

test('another code page converts the reports shown again', async () => {
  const western = await convertOnPage(['cp932.BOM', 'amp.BOM'], { codePage: 'CP1252' });
  assert.doesNotMatch(western.reports[0].previews[0], /表ソ/);
  // setOptions waits for the reports shown to be converted again.
  await setOptions({ codePage: 'CP932' });
  const japanese = await shownOnPage();
  assert.deepEqual(japanese.reports.map((r) => r.name), ['cp932.BOM', 'amp.BOM']);
  assert.match(japanese.reports[0].previews[0], /JP BOARD 表ソ/);
  assert.equal(japanese.status, '2 reports: 2 converted.');
});

test('a download says where the file went', async () => {
  await convertOnPage(['amp.BOM']);
  await clearPurchase();
  await addToPurchase(['old.BOM']);
  await purchaseOnPage([1], {});
  for (const [holder, name] of [['#results .report', 'ampAll.csv'], ['#purchase-result', 'purchase-list.csv']]) {
    const said = await page.evaluate((h, n) => {
      const a = document.querySelector(`${h} a[download="${n}"]`);
      // The file itself is not saved in the test.
      a.addEventListener('click', (event) => event.preventDefault(), { once: true });
      a.click();
      return document.querySelector(`${h} .saved`).textContent;
    }, holder, name);
    assert.equal(said, `${name} is saved in your browser's downloads folder (or where your browser asked you to save it).`);
  }
  await clearPurchase();
});

test('a report dropped on a zone is taken; one dropped beside the zones says where to drop', async () => {
  await clearPurchase();
  const drop = (selector) => page.evaluate((s) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['DROP\r\n\r\n1\t1\tR1\t10k\r\n'], 'dropped.BOM'));
    const target = document.querySelector(s);
    for (const type of ['dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, selector);
  const runs = await runsOf('#purchase-zone', 'added');
  await drop('#purchase-zone');
  await runsPastOf('#purchase-zone', runs, 'added');
  assert.deepEqual(await page.$$eval('#purchase-reports tbody td:first-child', (cells) => cells.map((c) => c.textContent)),
    ['dropped.BOM']);
  await drop('footer');
  assert.equal(await page.$eval('#status', (p) => p.textContent), 'Nothing was added: drop reports on one of the ' +
    'dashed boxes (the lists, the purchase list, the old or the new report of a comparison).');
  await clearPurchase();
});
