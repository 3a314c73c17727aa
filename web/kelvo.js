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

    /// A report read and held as id for the purchase list or the comparison: { result:
    /// 'read', text } or its failure.
    addReport(id, bytes, name) {
      return this.withBytes([bytes], (at) => this.withStrings([name],
        (text) => this.answer(this.m._kelvo_add_report(id, at, bytes.length, text))));
    }

    dropReport(id) {
      this.m._kelvo_drop_report(id);
    }

    /// The part number columns a purchase list of the held reports ids offers.
    purchaseColumns(ids) {
      return this.withStrings([ids.join(',')], (text) => this.answer(this.m._kelvo_purchase_columns(text)));
    }

    /// The text of the report held as id, decoded in codePage, for a workbook.
    decodedReport(id, text, codePage) {
      const bytes = new TextEncoder().encode(text);
      return this.withBytes([bytes], (at) => this.withStrings([codePage],
        (page) => this.answer(this.m._kelvo_decoded_report(id, at, bytes.length, page))));
    }

    /// The comparison of the held reports: { result: 'made', lists, workbook, notices,
    /// summary }, 'decode' with the reports to decode first, or 'failed'.
    compare(oldId, newId, date, opts) {
      return this.withStrings([date, opts.delimiter, opts.codePage], (...texts) =>
        this.answer(this.m._kelvo_compare(oldId, newId, ...texts, opts.workbook ? 1 : 0)));
    }

    /// The purchase list of the held reports, as compare answers.
    purchaseList(asked, date, codePage) {
      return this.withStrings([asked.ids.join(','), asked.boards.join(','), asked.spares, asked.sparesExtra],
        (ids, boards, spares, extra) => this.withStrings([asked.partNumber, asked.format, date, codePage],
          (part, format, day, page) => this.answer(this.m._kelvo_purchase_list(ids, boards, spares, extra,
            asked.fitAll ? 1 : 0, asked.plain ? 1 : 0, part, format, day, page))));
    }

    /// A part of a workbook the library wrote, with the characters it drops put back.
    workbookXml(text) {
      const bytes = new TextEncoder().encode(text);
      return this.withBytes([bytes], (at) => {
        const answer = this.cText(this.m._kelvo_workbook_xml(at, bytes.length));
        if (answer.startsWith('{"result":"cannot-hold"')) throw new CannotHold('the core ran out of memory');
        return answer;
      });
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
  async function workbookBlob(core, sheets) {
    const cell = (value) => {
      if (value !== null && typeof value === 'object') {
        const marked = cell(value.value) || {};
        return { ...marked, backgroundColor: value.fill, textDecoration: value.strike ? { strikethrough: true } : undefined };
      }
      if (typeof value === 'number') return { type: Number, value };
      return value === '' ? null : { type: String, value };
    };
    const blob = await writeXlsxFile(sheets.map((table) => {
      const data = table.block.map((line) => line.map(cell));
      if (table.gapAfterBlock) data.push([null]);
      data.push(table.columns.map((value) => ({ type: String, value, fontWeight: 'bold' })));
      for (const row of table.rows) data.push(row.map(cell));
      return {
        data, sheet: table.name, stickyRowsCount: table.frozenRows, stickyColumnsCount: table.frozenColumns || undefined,
        columns: table.widths.map((width) => ({ width })),
      };
    })).toBlob();
    // The library drops characters a cell holds; the core gave them as escapes and puts
    // them back in each part of the workbook.
    const parts = fflate.unzipSync(new Uint8Array(await blob.arrayBuffer()));
    for (const name of Object.keys(parts)) {
      if (/^xl\/.*\.xml$/.test(name)) parts[name] = new TextEncoder().encode(core.workbookXml(new TextDecoder().decode(parts[name])));
    }
    return new Blob([fflate.zipSync(parts, { level: 6 })], { type: blob.type });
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
    const fail = (failure) => section.append(failureLine(failure));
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
      blob = await workbookBlob(core, workbook.sheets);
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
  // The reports of the batch chosen last: converted again when the code page changes.
  let lastFiles = [];

  async function convertAll(core, fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    lastFiles = files;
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

  /// A failure as the page shows it: its text in bold, then why.
  function failureLine({ text, detail }) {
    const p = document.createElement('p');
    p.className = 'failure';
    p.setAttribute('role', 'alert');
    const strong = document.createElement('strong');
    strong.textContent = text;
    p.append(strong);
    if (detail) p.append(document.createTextNode(' (' + detail + ')'));
    return p;
  }

  function line(className, text) {
    const p = document.createElement('p');
    p.className = className;
    p.textContent = text;
    return p;
  }

  // Reports added for the purchase list and the comparison: held by the core under an
  // id, their bytes kept here for the browser's decoders.
  let nextId = 1;
  const heldBytes = new Map();

  /// Reads a file and has the core hold it: { id, answer } (answer 'read' or 'failed').
  async function holdReport(core, file) {
    const id = nextId++;
    const fits = core.fits(file.name, file.size);
    if (fits.result !== 'fits') return { id, answer: fits };
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const answer = core.addReport(id, bytes, file.name);
      if (answer.result === 'read') heldBytes.set(id, bytes);
      return { id, answer };
    } catch (error) {
      if (cannotHold(error)) return { id, answer: { result: 'failed', failure: core.words('cannot-hold', { name: file.name }) } };
      return { id, answer: { result: 'failed', failure: core.words('file-error', { name: file.name, reason: error.message || String(error) }).failure } };
    }
  }

  function letGo(core, id) {
    core.dropReport(id);
    heldBytes.delete(id);
  }

  // The object URLs of each job's links shown, revoked when new ones take their place.
  const jobUrls = new Map();

  /// Runs a job (call gives the core's answer), decoding first the reports its workbook
  /// needs as text, and shows its files, notices and summary in the element out.
  async function runJob(core, call, out) {
    (jobUrls.get(out) || []).forEach((url) => URL.revokeObjectURL(url));
    const urls = [];
    jobUrls.set(out, urls);
    out.replaceChildren();
    const opts = options();
    try {
      let answer = call(opts);
      if (answer.result === 'decode') {
        for (const report of answer.reports) {
          const decoded = core.decodedReport(report.id, decodeWith(heldBytes.get(report.id), report.decoder), opts.codePage);
          if (decoded.result !== 'decoded') {
            out.append(failureLine(decoded.failure));
            return;
          }
        }
        answer = call(opts);
      }
      for (const notice of answer.notices || []) out.append(line('notice', notice));
      if (answer.result !== 'made') {
        out.append(failureLine(answer.failure));
        return;
      }
      const ul = document.createElement('ul');
      ul.className = 'outputs';
      for (const list of answer.lists) {
        const li = document.createElement('li');
        li.append(link(new Blob([core.bytes(list)], { type: list.type }), list.name, urls));
        ul.append(li);
      }
      const workbook = answer.workbook;
      if (workbook && workbook.failure) {
        out.append(failureLine(workbook.failure));
      } else if (workbook) {
        try {
          const li = document.createElement('li');
          li.append(link(await workbookBlob(core, workbook.sheets), workbook.name, urls));
          ul.append(li);
        } catch (error) {
          if (cannotHold(error)) throw error;
          out.append(failureLine(core.words('file-error', { name: workbook.name, reason: error.message || String(error) }).failure));
        }
      }
      out.prepend(ul);
      if (answer.summary) out.append(line('summary', answer.summary));
    } catch (error) {
      if (!cannotHold(error)) throw error;
      out.append(line('failure', core.words('cannot-hold-job').text));
    } finally {
      out.dataset.runs = String(Number(out.dataset.runs || 0) + 1);
    }
  }

  /// The purchase list: reports added (chosen or dropped), a row each with its board
  /// count and what was read, the settings, and the list made on request.
  function purchaseList(core) {
    const body = $('purchase-reports').tBodies[0];
    const rows = [];  // { id, row, boards } in the order added
    const offerColumns = () => {
      const select = $('part-number');
      const chosen = select.value;
      const offered = core.purchaseColumns(rows.filter((row) => row.boards).map((row) => row.id));
      select.replaceChildren(new Option(offered.none, ''), ...offered.columns.map((name) => new Option(name, name)));
      select.value = offered.columns.includes(chosen) ? chosen : '';
    };
    const add = async (fileList) => {
      const files = Array.from(fileList);
      const zone = $('purchase-zone');
      zone.dataset.adding = String(Number(zone.dataset.adding || 0) + 1);
      for (const file of files) {
        const tr = document.createElement('tr');
        const name = document.createElement('td');
        name.textContent = file.name;
        const boardsCell = document.createElement('td');
        const read = document.createElement('td');
        read.textContent = '…';
        const removeCell = document.createElement('td');
        const remove = document.createElement('button');
        remove.type = 'button';
        remove.className = 'remove';
        const words = core.words('remove', { name: file.name });
        remove.textContent = words.text;
        remove.setAttribute('aria-label', words.label);
        removeCell.append(remove);
        tr.append(name, boardsCell, read, removeCell);
        body.append(tr);
        $('purchase-reports').hidden = false;
        const { id, answer } = await holdReport(core, file);
        const entry = { id, row: tr, boards: null };
        if (answer.result === 'read') {
          const boards = document.createElement('input');
          boards.type = 'number';
          boards.className = 'purchase-boards';
          boards.min = '1';
          boards.max = '1000000';
          boards.value = '1';
          boards.setAttribute('aria-label', core.words('boards-of', { name: file.name }).text);
          boardsCell.append(boards);
          entry.boards = boards;
          read.textContent = answer.text;
        } else {
          read.replaceChildren(failureLine(answer.failure));
        }
        rows.push(entry);
        remove.addEventListener('click', () => {
          letGo(core, id);
          rows.splice(rows.indexOf(entry), 1);
          tr.remove();
          $('purchase-reports').hidden = rows.length === 0;
          offerColumns();
        });
        offerColumns();
      }
      zone.dataset.added = String(Number(zone.dataset.added || 0) + 1);
    };
    const input = $('purchase-files');
    input.addEventListener('change', () => {
      add(input.files);
      input.value = '';
    });
    dropZone($('purchase-zone'), add);
    $('make-purchase-list').addEventListener('click', () => {
      const usable = rows.filter((row) => row.boards);
      const asked = {
        ids: usable.map((row) => row.id),
        boards: usable.map((row) => row.boards.value),
        spares: $('spares').value.trim(),
        sparesExtra: $('spares-extra').value.trim(),
        fitAll: $('fit-all').checked,
        plain: $('plain').checked,
        partNumber: $('part-number').value,
        format: $('purchase-format').value,
      };
      const date = core.dateLine(new Date());
      runJob(core, (opts) => core.purchaseList(asked, date, opts.codePage), $('purchase-result'));
    });
    return { add };
  }

  /// The comparison: an old and a new report, each read when chosen, compared on request.
  function comparison(core) {
    const held = { old: null, new: null };
    for (const which of ['old', 'new']) {
      const input = $(which + '-report');
      const take = async (fileList) => {
        const file = fileList[0];
        if (!file) return;
        if (held[which]) letGo(core, held[which]);
        held[which] = null;
        const shown = $(which + '-read');
        shown.replaceChildren(file.name + ': …');
        const { id, answer } = await holdReport(core, file);
        if (answer.result === 'read') {
          held[which] = id;
          shown.replaceChildren(file.name + ': ' + answer.text);
        } else {
          shown.replaceChildren(file.name + ': ', failureLine(answer.failure));
        }
        shown.dataset.runs = String(Number(shown.dataset.runs || 0) + 1);
      };
      input.addEventListener('change', () => take(input.files));
      dropZone($(which + '-zone'), take);
    }
    $('compare').addEventListener('click', () => {
      const date = core.dateLine(new Date());
      runJob(core, (opts) => core.compare(held.old || 0, held.new || 0, date, opts), $('compare-result'));
    });
  }

  /// A zone that takes the reports dropped on it.
  function dropZone(zone, take) {
    zone.addEventListener('dragover', (event) => {
      event.preventDefault();
      event.stopPropagation();
      zone.classList.add('over');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      event.stopPropagation();
      zone.classList.remove('over');
      document.body.classList.remove('dragging');
      take(event.dataTransfer.files);
    });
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
    dropZone($('drop-zone'), (files) => convertAll(core, files));
    const purchase = purchaseList(core);
    comparison(core);
    // A drop beside the zones would otherwise open the report in place of the page: while
    // something is dragged the zones show where it goes, and a drop beside them says so.
    window.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    window.addEventListener('dragleave', (event) => {
      if (!event.relatedTarget) document.body.classList.remove('dragging');
    });
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      status.textContent = core.words('drop-here').text;
    });
    // A change of code page applies to the reports shown: they are converted again.
    $('code-page').addEventListener('change', () => {
      if (lastFiles.length > 0) convertAll(core, lastFiles);
    });
    // Where a download went: the browser's own place for them.
    document.addEventListener('click', (event) => {
      const a = event.target.closest && event.target.closest('a[download]');
      if (!a) return;
      const saved = core.words('saved', { name: a.download }).text;
      const holder = a.closest('.job-result, .report, #download-all') || $('results');
      let note = holder.querySelector(':scope > .saved');
      if (!note) {
        note = line('saved', '');
        note.setAttribute('role', 'status');
        holder.append(note);
      }
      note.textContent = saved;
    });
    status.textContent = core.words('ready').text;
    document.body.dataset.state = 'ready';
    window.kelvoPage = { core, convertAll: (files) => convertAll(core, files), addPurchase: purchase.add };
  }

  start();
})();
