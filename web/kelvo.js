// Kelvo's page: moves the reports' bytes into the C++ core (kelvo-core.js, WebAssembly)
// and its results out to links, previews and messages. Every rule lives in the core: the
// conversion, the files' names, the bounds and every word the page shows. The page
// decodes text by the browser's decoders the core names and writes the workbook from the
// core's tables. A classic script, not a module: a page opened from disk may load no module.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);

  /// What the page cannot hold in the browser's memory: the module's allocation gave
  /// nothing, the core ran out of memory or the browser could not hold the file's bytes.
  class CannotHold extends Error {}
  const cannotHold = (error) => error instanceof CannotHold || error instanceof RangeError;

  /// The core, wrapped: a report's bytes and the options in, the lists' bytes and the
  /// workbook's tables out. Each answer names its result ("converted", "failed", ...).
  class Core {
    constructor(module) {
      this.m = module;
    }

    // size bytes of the module's memory, or CannotHold; the caller frees them.
    allocate(size) {
      const at = this.m._malloc(Math.max(size, 1));
      if (!at) throw new CannotHold('the module could not allocate ' + size + ' bytes');
      return at;
    }

    // Byte arrays copied into the module's memory, freed again after use(...addresses),
    // also when one of them could not be allocated.
    withBytes(arrays, use) {
      const held = [];
      try {
        for (const bytes of arrays) {
          const at = this.allocate(bytes.length);
          held.push(at);
          this.m.HEAPU8.set(bytes, at);
        }
        return use(...held);
      } finally {
        held.forEach((at) => this.m._free(at));
      }
    }

    // C strings (UTF-8, a zero after each) of texts.
    withStrings(texts, use) {
      const encoder = new TextEncoder();
      return this.withBytes(texts.map((text) => {
        const bytes = encoder.encode(text);
        const zeroed = new Uint8Array(bytes.length + 1);
        zeroed.set(bytes);
        return zeroed;
      }), use);
    }

    // The zero-ended UTF-8 text at address at of the module's memory.
    cText(at) {
      let end = at;
      while (this.m.HEAPU8[end] !== 0) ++end;
      return new TextDecoder().decode(this.m.HEAPU8.subarray(at, end));
    }

    // The answer a call of the core left at address at: a JSON text whose "result" names
    // what happened.
    answer(at) {
      const answer = JSON.parse(this.cText(at));
      if (answer.result === 'cannot-hold') throw new CannotHold('the core ran out of memory');
      return answer;
    }

    /// The bytes of a list the last conversion made.
    bytes(list) {
      const at = this.m._kelvo_bytes(list.bytes);
      return this.m.HEAPU8.slice(at, at + this.m._kelvo_bytes_size(list.bytes));
    }

    /// The date-time line of the lists in the browser's language, by the programs' rule.
    dateLine(now) {
      const date = now.toLocaleDateString(undefined, { dateStyle: 'short' });
      const time = now.toLocaleTimeString(undefined, { timeStyle: 'medium' });
      return this.withStrings([date, time], (...texts) =>
        this.cText(this.m._kelvo_date_line(...texts, now.getHours(), now.getMinutes(), now.getSeconds())));
    }

    /// The code page of the browser's language tag, as the programs choose it.
    codePage(tag) {
      return this.withStrings([tag || ''], (text) => this.cText(this.m._kelvo_code_page(text)));
    }

    /// The page's words for what happened: { text } or { failure: { text, detail } }.
    words(what, { name = '', reason = '', n = 0, m = 0 } = {}) {
      return this.withStrings([what, name, reason], (...texts) => this.answer(this.m._kelvo_page_text(...texts, n, m)));
    }

    /// A new batch: its files' names start afresh.
    newBatch() {
      this.m._kelvo_new_batch();
    }

    /// { result: 'fits' } when a report of size bytes is one the core reads, else its failure.
    fits(name, size) {
      return this.withStrings([name], (text) => this.answer(this.m._kelvo_report_fits(text, size)));
    }

    /// The report converted: { result: 'converted', lists, workbook } or { result:
    /// 'failed', failure }, with the notices to show either way.
    convert(bytes, name, date, opts) {
      return this.withBytes([bytes], (report) => this.withStrings([name, date, opts.delimiter, opts.codePage],
        (...strings) => this.answer(this.m._kelvo_convert(report, bytes.length, ...strings,
          opts.all ? 1 : 0, opts.count ? 1 : 0, opts.workbook ? 1 : 0))));
    }

    /// The workbook of the report converted last, from its text as the page decoded it.
    decodedWorkbook(text) {
      const bytes = new TextEncoder().encode(text);
      return this.withBytes([bytes], (at) => this.answer(this.m._kelvo_decoded_workbook(at, bytes.length)));
    }
  }

  /// Bytes as text, by the browser's decoder the core named; the characters it lists as
  /// unmapped are bytes the programs cannot read either, shown as U+FFFD as they show them.
  function decodeWith(bytes, decoder) {
    const text = new TextDecoder(decoder.label).decode(bytes);
    return decoder.unmapped ? text.replace(new RegExp('[' + decoder.unmapped + ']', 'g'), '\ufffd') : text;
  }

  /// The workbook of the core's sheets: per sheet the header block, an empty row, the bold
  /// column header row, then the rows, frozen and as wide as the core says; texts stay
  /// text, numbers are numbers, an empty text is no cell.
  async function workbookBlob(sheets) {
    const cell = (value) => {
      if (typeof value === 'number') return { type: Number, value };
      return value === '' ? null : { type: String, value };
    };
    return writeXlsxFile(sheets.map((table) => {
      const data = table.block.map((line) => line.map(cell));
      data.push([null]);
      data.push(table.columns.map((value) => ({ type: String, value, fontWeight: 'bold' })));
      for (const row of table.rows) data.push(row.map(cell));
      return {
        data, sheet: table.name, stickyRowsCount: table.frozenRows,
        columns: table.widths.map((width) => ({ width })),
      };
    })).toBlob();
  }

  // urls: the object URLs of the batch whose links these are, revoked when its links leave
  // the page.
  function link(blob, fileName, urls, label) {
    const a = document.createElement('a');
    const url = URL.createObjectURL(blob);
    urls.push(url);
    a.href = url;
    a.download = fileName;
    a.textContent = label || fileName;
    return a;
  }

  function options() {
    return {
      all: $('all-parts').checked,
      count: $('parts-count').checked,
      workbook: $('workbook').checked,
      delimiter: $('tab').checked ? '\t' : ',',
      codePage: $('code-page').value,
    };
  }

  /// Converts one report; returns its section and the files it made. Whatever fails
  /// fails this report alone, and what it made before stays.
  async function convertReport(core, file, opts, date, urls) {
    const section = document.createElement('section');
    section.className = 'report';
    const heading = document.createElement('h2');
    heading.textContent = file.name;
    section.append(heading);
    const files = [];
    const show = (className, texts) => {
      for (const text of texts || []) {
        const p = document.createElement('p');
        p.className = className;
        p.textContent = text;
        section.append(p);
      }
    };
    const fail = ({ text, detail }) => {
      const p = document.createElement('p');
      p.className = 'failure';
      p.setAttribute('role', 'alert');
      const strong = document.createElement('strong');
      strong.textContent = text;
      p.append(strong);
      if (detail) p.append(document.createTextNode(' (' + detail + ')'));
      section.append(p);
    };
    const fileError = (name, error) => fail(core.words('file-error', { name, reason: error.message || String(error) }).failure);
    try {
      await convertInto(core, file, opts, date, urls, { section, files, show, fail, fileError });
    } catch (error) {
      if (cannotHold(error)) {
        fail(core.words('cannot-hold', { name: file.name }));
      } else {
        fileError(file.name, error);
      }
    }
    return { section, files };
  }

  async function convertInto(core, file, opts, date, urls, { section, files, show, fail, fileError }) {
    // A report larger than the core reads fails before its bytes are read.
    const fits = core.fits(file.name, file.size);
    if (fits.result !== 'fits') {
      fail(fits.failure);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (cannotHold(error)) throw error;
      fileError(file.name, error);
      return;
    }
    const converted = core.convert(bytes, file.name, date, opts);
    show('notice', converted.notices);
    if (converted.result !== 'converted') {
      fail(converted.failure);
      return;
    }

    const ul = document.createElement('ul');
    ul.className = 'outputs';
    section.append(ul);
    for (const list of converted.lists) {
      const data = core.bytes(list);
      const li = document.createElement('li');
      li.append(link(new Blob([data], { type: list.type }), list.name, urls));
      const details = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = 'Preview';
      const pre = document.createElement('pre');
      pre.className = 'preview';
      pre.tabIndex = 0;
      pre.textContent = decodeWith(data, list.decoder);
      details.append(summary, pre);
      li.append(' ', details);
      ul.append(li);
      files.push({ name: list.name, data });
    }

    let workbook = converted.workbook;
    if (!workbook) return;
    if (workbook.decoder) {
      const decoded = core.decodedWorkbook(decodeWith(bytes, workbook.decoder));
      if (decoded.result !== 'converted') {
        fail(decoded.failure);
        return;
      }
      workbook = decoded.workbook;
    }
    if (workbook.failure) {
      fail(workbook.failure);
      return;
    }
    show('notice', workbook.notices);
    let blob;
    try {
      blob = await workbookBlob(workbook.sheets);
    } catch (error) {
      if (cannotHold(error)) throw error;
      fileError(workbook.name, error);
      return;
    }
    const data = new Uint8Array(await blob.arrayBuffer());
    const li = document.createElement('li');
    li.append(link(blob, workbook.name, urls));
    ul.append(li);
    files.push({ name: workbook.name, data });
  }

  /// One zip of every report's files, under the names of their links: plain file names the
  /// core made distinct within the batch.
  function zipAll(reports) {
    const entries = {};
    for (const report of reports) {
      for (const file of report.files) entries[file.name] = file.data;
    }
    return new Blob([fflate.zipSync(entries, { level: 6 })], { type: 'application/zip' });
  }

  // The object URLs of the links on the page: those of the batch shown last.
  let shownUrls = [];

  /// Converts a batch of reports, chosen with the options opts. Its results take the place
  /// of the batch before, whose links (and object URLs) go with it.
  async function convertBatch(core, files, opts) {
    const status = $('status');
    if (!opts.all && !opts.count) {
      status.textContent = core.words('no-list').text;
      return;
    }
    const results = $('results');
    const all = $('download-all');
    results.replaceChildren();
    all.replaceChildren();
    all.hidden = true;
    shownUrls.forEach((url) => URL.revokeObjectURL(url));
    const urls = [];
    shownUrls = urls;
    core.newBatch();
    const date = core.dateLine(new Date());
    const converted = [];
    for (const file of files) {
      const report = await convertReport(core, file, opts, date, urls);
      results.append(report.section);
      converted.push(report);
    }
    const made = converted.filter((report) => report.files.length > 0);
    if (files.length > 1 && made.length > 0) {
      try {
        const zip = core.words('zip');
        all.append(link(zipAll(made), zip.name, urls, zip.text));
      } catch (error) {
        const p = document.createElement('p');
        p.className = 'failure';
        p.textContent = core.words('zip-failed', { reason: error.message || String(error) }).text;
        all.append(p);
      }
    }
    all.hidden = all.childElementCount === 0;
    const failed = converted.filter((report) => report.section.querySelector('.failure')).length;
    status.textContent = core.words('converted', { n: files.length, m: failed }).text;
  }

  // Batches chosen while one converts wait for it, in the order chosen: a batch shows
  // whole, with the zip of what it shows, and no report given to the page goes unconverted.
  const waiting = [];
  let converting = false;
  let current = 0;  // reports of the batch converting

  function showConverting(core) {
    const more = waiting.reduce((n, batch) => n + batch.files.length, 0);
    $('status').textContent = core.words('converting', { n: current, m: more }).text;
  }

  /// Converts the reports chosen or dropped (a FileList), with the options as they are now.
  async function convertAll(core, fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    waiting.push({ files, opts: options() });
    if (converting) {
      showConverting(core);
      return;
    }
    converting = true;
    try {
      for (let first = true; waiting.length > 0; first = false) {
        // The batch before is shown, if only for a moment, before this one takes its place.
        if (!first) await new Promise((resolve) => setTimeout(resolve, 0));
        const batch = waiting.shift();
        current = batch.files.length;
        showConverting(core);
        try {
          await convertBatch(core, batch.files, batch.opts);
        } finally {
          document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
        }
      }
    } finally {
      converting = false;
    }
  }

  async function start() {
    const status = $('status');
    let core;
    try {
      core = new Core(await KelvoCore());
    } catch (error) {
      status.textContent = 'This browser could not start Kelvo: ' + (error.message || error);
      return;
    }
    $('code-page').value = core.codePage(navigator.language);
    const input = $('files');
    input.addEventListener('change', () => {
      convertAll(core, input.files);
      // The same files chosen again are a change too.
      input.value = '';
    });
    const zone = $('drop-zone');
    zone.addEventListener('dragover', (event) => {
      event.preventDefault();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      zone.classList.remove('over');
      convertAll(core, event.dataTransfer.files);
    });
    // A drop beside the zone would otherwise open the report in place of the page.
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => event.preventDefault());
    status.textContent = core.words('ready').text;
    document.body.dataset.state = 'ready';
    window.kelvoPage = { core, convertAll: (files) => convertAll(core, files) };
  }

  start();
})();
