// Kelvo's page: moves the reports' bytes into the C++ core (kelvo-core.js, WebAssembly)
// and its results out to links, previews and messages. Every rule of the conversion lives
// in the core; the page decodes text for the eye and writes the workbook from the core's
// tables. A classic script, not a module: a page opened from disk may load no module.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);

  // The code pages of the programs as the browser's TextDecoder names them.
  const decoderLabels = {
    CP874: 'windows-874', CP932: 'shift_jis', CP936: 'gbk', CP949: 'euc-kr', CP950: 'big5',
    CP1250: 'windows-1250', CP1251: 'windows-1251', CP1252: 'windows-1252', CP1253: 'windows-1253',
    CP1254: 'windows-1254', CP1255: 'windows-1255', CP1256: 'windows-1256', CP1257: 'windows-1257',
    CP1258: 'windows-1258',
  };
  const lists = [
    { key: 'all' },
    { key: 'count' },
  ];

  /// What the page cannot hold in the browser's memory: the module's allocation gave
  /// nothing, the core ran out of memory or the browser could not hold the file's bytes.
  class CannotHold extends Error {}
  const cannotHold = (error) => error instanceof CannotHold || error instanceof RangeError;

  /// The core, wrapped: a report's bytes and the options in, the lists' bytes and the
  /// workbook's tables out.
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

    part(i) {
      const at = this.m._kelvo_part(i);
      return this.m.HEAPU8.slice(at, at + this.m._kelvo_part_size(i));
    }

    text(i) {
      return new TextDecoder().decode(this.part(i));
    }

    cText(at) {
      let end = at;
      while (this.m.HEAPU8[end] !== 0) ++end;
      return new TextDecoder().decode(this.m.HEAPU8.subarray(at, end));
    }

    codePage(locale) {
      return this.withStrings([locale], (text) => this.cText(this.m._kelvo_code_page(text)));
    }

    /// A new batch: its files' names start afresh.
    newBatch() {
      this.m._kelvo_new_batch();
    }

    /// The name a file of the batch takes, from the plain name a conversion gave it.
    fileName(plain) {
      return this.withStrings([plain], (text) => this.cText(this.m._kelvo_file_name(text)));
    }

    /// Nothing when a report of size bytes is one the core reads, else its failure.
    tooLarge(name, size) {
      return this.withStrings([name], (text) => {
        if (this.m._kelvo_report_fits(text, size) === 1) return null;
        return { failure: this.text(0), detail: this.text(1) };
      });
    }

    /// tables: 0 none, 1 from the report when its texts are UTF-8, 2 the report is UTF-8
    /// text the page decoded (tables only).
    convert(bytes, name, date, delimiter, listBits, tables) {
      return this.withBytes([bytes], (report) => this.withStrings([name, date, delimiter], (...strings) => {
        const converted = this.m._kelvo_convert(report, bytes.length, ...strings, listBits, tables);
        if (converted === 2) throw new CannotHold('the core ran out of memory');
        const result = { ok: converted === 1, utf8: this.m._kelvo_utf8() === 1, notice: this.text(2) };
        if (!result.ok) {
          result.failure = this.text(0);
          result.detail = this.text(1);
          return result;
        }
        result.all = this.part(3);
        result.count = this.part(4);
        const tablesJson = this.text(5);
        result.tables = tablesJson === '' ? null : JSON.parse(tablesJson);
        result.names = { all: this.text(6), count: this.text(7), workbook: this.text(8) };
        return result;
      }));
    }
  }

  /// The date-time line in the browser's language: the short date, then the time unless
  /// it is exactly midnight, as the programs write it.
  function dateTimeText(now) {
    const date = now.toLocaleDateString(undefined, { dateStyle: 'short' });
    if (now.getHours() === 0 && now.getMinutes() === 0 && now.getSeconds() === 0) return date;
    return date + ' ' + now.toLocaleTimeString(undefined, { timeStyle: 'medium' });
  }

  /// The browser's language as the programs' locale names have it ("ja-JP" -> "ja_JP",
  /// "sr-Latn-RS" -> "sr_RS@latin").
  function localeName(tag) {
    const parts = (tag || 'en').split('-');
    let territory = parts.slice(1).find((p) => /^[A-Za-z]{2}$|^\d{3}$/.test(p)) || '';
    const script = parts.slice(1).find((p) => /^[A-Za-z]{4}$/.test(p)) || '';
    if (!territory && script === 'Hant') territory = 'TW';
    if (!territory && script === 'Hans') territory = 'CN';
    let name = parts[0].toLowerCase() + (territory ? '_' + territory.toUpperCase() : '');
    if (script === 'Latn') name += '@latin';
    if (script === 'Cyrl') name += '@cyrillic';
    return name;
  }

  function isUtf8(bytes) {
    try {
      new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      return true;
    } catch (e) {
      return false;
    }
  }

  /// The report's text in the code page. The browser's windows-1252 turns the five bytes
  /// CP1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) into C1 controls; the programs'
  /// decoder cannot read them, so here too they become U+FFFD and are counted.
  function decodeIn(bytes, codePage) {
    const label = decoderLabels[codePage];
    const text = new TextDecoder(label).decode(bytes);
    return label === 'windows-1252' ? text.replace(/[\u0081\u008d\u008f\u0090\u009d]/g, '\ufffd') : text;
  }

  function decode(bytes, codePage) {
    return isUtf8(bytes) ? new TextDecoder('utf-8').decode(bytes) : decodeIn(bytes, codePage);
  }

  /// The workbook as the native one: per table the header block, an empty row, the bold
  /// and frozen column header row, then the rows; texts stay text, numbers are numbers.
  async function workbookBlob(tables) {
    // An empty text is no cell, as in the native workbook, but in the column header row.
    const cell = (value) => {
      if (typeof value === 'number') return { type: Number, value };
      // A spreadsheet refuses a longer cell; the native workbook fails with these words.
      if (value.length > 32767 && Array.from(value).length > 32767) {
        throw new Error("String exceeds Excel's limit of 32,767 characters.");
      }
      return value === '' ? null : { type: String, value };
    };
    const sheets = tables.sheets.map((table) => {
      const data = table.block.map((line) => line.map(cell));
      data.push([null]);
      data.push(table.columns.map((value) => ({ type: String, value, fontWeight: 'bold' })));
      for (const row of table.rows) data.push(row.map(cell));
      return {
        data, sheet: table.name, stickyRowsCount: table.block.length + 2,
        columns: table.widths.map((width) => ({ width })),
      };
    });
    return writeXlsxFile(sheets).toBlob();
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
    const fail = (text, detail) => {
      const p = document.createElement('p');
      p.className = 'failure';
      p.setAttribute('role', 'alert');
      const strong = document.createElement('strong');
      strong.textContent = text;
      p.append(strong);
      if (detail) p.append(document.createTextNode(' (' + detail + ')'));
      section.append(p);
    };
    try {
      await convertInto(core, file, opts, date, urls, section, files, fail);
    } catch (error) {
      if (cannotHold(error)) {
        fail('This page cannot hold ' + file.name + " in the browser's memory: convert it with kelvo-convert.");
      } else {
        fail('File Error...', file.name + ': ' + (error.message || String(error)));
      }
    }
    return { section, files };
  }

  async function convertInto(core, file, opts, date, urls, section, files, fail) {
    // A report larger than the core reads fails before its bytes are read.
    const large = core.tooLarge(file.name, file.size);
    if (large) {
      fail(large.failure, large.detail);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (cannotHold(error)) throw error;
      fail('File Error...', file.name + ': ' + (error.message || error.name));
      return;
    }
    const listBits = (opts.all ? 1 : 0) | (opts.count ? 2 : 0);
    const result = core.convert(bytes, file.name, date, opts.delimiter, listBits, opts.workbook ? 1 : 0);
    if (result.notice) {
      const p = document.createElement('p');
      p.className = 'notice';
      p.textContent = result.notice;
      section.append(p);
    }
    if (!result.ok) {
      fail(result.failure, result.detail);
      return;
    }

    const ul = document.createElement('ul');
    ul.className = 'outputs';
    section.append(ul);
    for (const list of lists) {
      if (!opts[list.key]) continue;
      const name = core.fileName(result.names[list.key]);
      const data = result[list.key];
      const li = document.createElement('li');
      li.append(link(new Blob([data], { type: opts.delimiter === ',' ? 'text/csv' : 'text/plain' }), name, urls));
      const details = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = 'Preview';
      const pre = document.createElement('pre');
      pre.className = 'preview';
      pre.tabIndex = 0;
      pre.textContent = decode(data, opts.codePage);
      details.append(summary, pre);
      li.append(' ', details);
      ul.append(li);
      files.push({ name, data });
    }

    if (opts.workbook && listBits !== 0) {
      let tables = result.tables;
      let encoding = 'UTF-8';
      if (!result.utf8) {
        // Decoded by the browser, whose decoders know every code page the programs use.
        encoding = opts.codePage;
        const text = decodeIn(bytes, opts.codePage);
        const decoded = core.convert(new TextEncoder().encode(text), file.name, date, opts.delimiter, listBits, 2);
        if (!decoded.ok) {
          fail(decoded.failure, decoded.detail);
          return;
        }
        tables = decoded.tables;
      }
      const name = core.fileName(result.names.workbook);
      if (tables.unreadable > 0 || tables.notForCells > 0) {
        // The words kelvo-convert prints.
        const count = (n, one, many) => n + ' ' + (n === 1 ? one : many);
        const parts = [];
        if (tables.unreadable > 0) {
          parts.push('not UTF-8 text, read as ' + encoding + ': ' +
            count(tables.unreadable, 'character could not be read and shows', 'characters could not be read and show') +
            ' as U+FFFD in ' + name + ' (--encoding names another code page)');
        }
        if (tables.notForCells > 0) {
          parts.push(count(tables.notForCells, 'character', 'characters') + ' no cell may hold (U+FFFE, U+FFFF) ' +
            (tables.notForCells === 1 ? 'shows' : 'show') + ' as U+FFFD in ' + name);
        }
        const p = document.createElement('p');
        p.className = 'notice';
        p.textContent = 'warning: ' + parts.join('; ');
        section.append(p);
      }
      let blob;
      try {
        blob = await workbookBlob(tables);
      } catch (error) {
        if (cannotHold(error)) throw error;
        fail('File Error...', name + ': ' + (error.message || String(error)));
        return;
      }
      const data = new Uint8Array(await blob.arrayBuffer());
      const li = document.createElement('li');
      li.append(link(blob, name, urls));
      ul.append(li);
      files.push({ name, data });
    }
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
      status.textContent = 'Tick All Parts or Parts Count first.';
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
    const date = dateTimeText(new Date());
    const converted = [];
    for (const file of files) {
      const report = await convertReport(core, file, opts, date, urls);
      results.append(report.section);
      converted.push(report);
    }
    const made = converted.filter((report) => report.files.length > 0);
    if (files.length > 1 && made.length > 0) {
      try {
        all.append(link(zipAll(made), 'kelvo-lists.zip', urls, 'Download all (kelvo-lists.zip)'));
      } catch (error) {
        const p = document.createElement('p');
        p.className = 'failure';
        p.textContent = 'This page cannot make the zip of all reports (' + (error.message || String(error)) +
          '): download the files one by one.';
        all.append(p);
      }
    }
    all.hidden = all.childElementCount === 0;
    const failed = converted.filter((report) => report.section.querySelector('.failure')).length;
    status.textContent = files.length + (files.length === 1 ? ' report: ' : ' reports: ') +
      (files.length - failed) + ' converted' + (failed ? ', ' + failed + ' failed.' : '.');
  }

  // Batches chosen while one converts wait for it, in the order chosen: a batch shows
  // whole, with the zip of what it shows, and no report given to the page goes unconverted.
  const waiting = [];
  let converting = false;
  let current = 0;  // reports of the batch converting

  function showConverting() {
    const more = waiting.reduce((n, batch) => n + batch.files.length, 0);
    $('status').textContent = 'Converting ' + current + ' report(s)…' +
      (more > 0 ? ' Then ' + more + ' more, chosen meanwhile.' : '');
  }

  /// Converts the reports chosen or dropped (a FileList), with the options as they are now.
  async function convertAll(core, fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    waiting.push({ files, opts: options() });
    if (converting) {
      showConverting();
      return;
    }
    converting = true;
    try {
      for (let first = true; waiting.length > 0; first = false) {
        // The batch before is shown, if only for a moment, before this one takes its place.
        if (!first) await new Promise((resolve) => setTimeout(resolve, 0));
        const batch = waiting.shift();
        current = batch.files.length;
        showConverting();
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
    $('code-page').value = core.codePage(localeName(navigator.language));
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
    status.textContent = 'Ready.';
    document.body.dataset.state = 'ready';
    window.kelvoPage = { core, convertAll: (files) => convertAll(core, files) };
  }

  start();
})();
