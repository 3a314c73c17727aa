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
    { key: 'all', part: 3, bit: 1, suffix: 'All' },
    { key: 'count', part: 4, bit: 2, suffix: 'Cnt' },
  ];

  /// The core, wrapped: a report's bytes and the options in, the lists' bytes and the
  /// workbook's tables out.
  class Core {
    constructor(module) {
      this.m = module;
    }

    // A C string in the module's memory; the caller frees it.
    cString(text) {
      const bytes = new TextEncoder().encode(text);
      const at = this.m._malloc(bytes.length + 1);
      this.m.HEAPU8.set(bytes, at);
      this.m.HEAPU8[at + bytes.length] = 0;
      return at;
    }

    part(i) {
      const at = this.m._kelvo_part(i);
      return this.m.HEAPU8.slice(at, at + this.m._kelvo_part_size(i));
    }

    codePage(locale) {
      const text = this.cString(locale);
      try {
        const at = this.m._kelvo_code_page(text);
        let end = at;
        while (this.m.HEAPU8[end] !== 0) ++end;
        return new TextDecoder().decode(this.m.HEAPU8.subarray(at, end));
      } finally {
        this.m._free(text);
      }
    }

    /// tables: 0 none, 1 from the report when its texts are UTF-8, 2 the report is UTF-8
    /// text the page decoded (tables only).
    convert(bytes, name, date, delimiter, listBits, tables) {
      const report = this.m._malloc(Math.max(bytes.length, 1));
      this.m.HEAPU8.set(bytes, report);
      const strings = [name, date, delimiter].map((text) => this.cString(text));
      try {
        const ok = this.m._kelvo_convert(report, bytes.length, ...strings, listBits, tables) === 1;
        const text = (i) => new TextDecoder().decode(this.part(i));
        const result = { ok, utf8: this.m._kelvo_utf8() === 1, notice: text(2) };
        if (!ok) {
          result.failure = text(0);
          result.detail = text(1);
          return result;
        }
        result.all = this.part(3);
        result.count = this.part(4);
        const tablesJson = text(5);
        result.tables = tablesJson === '' ? null : JSON.parse(tablesJson);
        return result;
      } finally {
        this.m._free(report);
        strings.forEach((at) => this.m._free(at));
      }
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

  function baseName(fileName) {
    const dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.slice(0, dot);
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

  const objectUrls = [];
  function link(blob, fileName, label) {
    const a = document.createElement('a');
    const url = URL.createObjectURL(blob);
    objectUrls.push(url);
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

  /// Converts one report; returns its section and the files it made.
  async function convertReport(core, file, opts, date) {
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

    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      fail('File Error...', file.name + ': ' + (error.message || error.name));
      return { section, files };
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
      return { section, files };
    }

    const ul = document.createElement('ul');
    ul.className = 'outputs';
    const extension = opts.delimiter === ',' ? '.csv' : '.txt';
    for (const list of lists) {
      if (!opts[list.key]) continue;
      const name = baseName(file.name) + list.suffix + extension;
      const data = result[list.key];
      files.push({ name, data });
      const li = document.createElement('li');
      li.append(link(new Blob([data], { type: opts.delimiter === ',' ? 'text/csv' : 'text/plain' }), name));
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
    }
    section.append(ul);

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
          return { section, files };
        }
        tables = decoded.tables;
      }
      const name = baseName(file.name) + '.xlsx';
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
      try {
        const blob = await workbookBlob(tables);
        files.push({ name, data: new Uint8Array(await blob.arrayBuffer()) });
        const li = document.createElement('li');
        li.append(link(blob, name));
        ul.append(li);
      } catch (error) {
        fail('File Error...', name + ': ' + (error.message || String(error)));
      }
    }
    return { section, files };
  }

  /// One zip of every report's files; a name met twice goes into a folder of its own.
  function zipAll(reports) {
    const entries = {};
    reports.forEach((report, i) => {
      for (const file of report.files) {
        let name = file.name;
        for (let n = 2; name in entries; ++n) name = n + '/' + file.name;
        entries[name] = file.data;
      }
    });
    return new Blob([fflate.zipSync(entries, { level: 6 })], { type: 'application/zip' });
  }

  async function convertAll(core, fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    const opts = options();
    const status = $('status');
    if (!opts.all && !opts.count) {
      status.textContent = 'Tick All Parts or Parts Count first.';
      return;
    }
    status.textContent = 'Converting ' + files.length + ' report(s)…';
    objectUrls.splice(0).forEach((url) => URL.revokeObjectURL(url));
    const results = $('results');
    results.replaceChildren();
    const date = dateTimeText(new Date());
    const converted = [];
    for (const file of files) {
      const report = await convertReport(core, file, opts, date);
      results.append(report.section);
      converted.push(report);
    }
    const all = $('download-all');
    all.replaceChildren();
    const made = converted.filter((report) => report.files.length > 0);
    if (files.length > 1 && made.length > 0) {
      all.append(link(zipAll(made), 'kelvo-lists.zip', 'Download all (kelvo-lists.zip)'));
    }
    all.hidden = all.childElementCount === 0;
    const failed = converted.filter((report) => report.section.querySelector('.failure')).length;
    status.textContent = files.length + (files.length === 1 ? ' report: ' : ' reports: ') +
      (files.length - failed) + ' converted' + (failed ? ', ' + failed + ' failed.' : '.');
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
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
      convertAll(core, input.files).finally(() => { input.value = ''; });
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
