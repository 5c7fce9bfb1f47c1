// Drives the page (gfxcommon.html) in the system's Chromium as a person would: types values, ticks
// members, pastes a log, moves with the keyboard only; and compares every text with what the
// gfxcommon command gives for the same input (expected.json, which web/tests/expected.py writes
// from the command and checks against it).
//
//   node page_test.js --page build-web/web/gfxcommon.html --expected expected.json --log sample.log
//                     [--screenshots DIR]
//
// The browser is `chromium` on PATH, or the one KGC_CHROMIUM names. Exits 1 on the first failure.

"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

function option(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback !== undefined) return fallback;
    throw new Error("missing --" + name);
  }
  return process.argv[at + 1];
}

function findChromium() {
  if (process.env.KGC_CHROMIUM) return process.env.KGC_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH: install it (Debian: apt-get install chromium) or set KGC_CHROMIUM");
}

const pagePath = path.resolve(option("page"));
const expected = JSON.parse(fs.readFileSync(option("expected"), "utf8"));
const sampleLog = fs.readFileSync(option("log"), "utf8");
const screenshots = option("screenshots", "");
const pageUrl = pathToFileURL(pagePath).href;

let passed = 0;
async function check(name, body) {
  try {
    await body();
    ++passed;
    console.log("ok   " + name);
  } catch (error) {
    console.log("FAIL " + name + "\n" + (error.stack || error));
    throw error;
  }
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

async function open(browser, hash) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => {
    if (!request.url().startsWith("file:") && !request.url().startsWith("data:")) requests.push(request.url());
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(pageUrl + (hash || ""));
  await page.waitForSelector("body[data-ready=true]", { timeout: 30000 });
  page.kgcRequests = requests;
  page.kgcErrors = errors;
  return page;
}

// Picks the type in a select by its catalog name, as a person choosing from the list.
async function chooseType(page, selector, typeSpelling) {
  const index = await page.evaluate((spelling) => {
    const options = [...document.querySelectorAll("#type option")];
    const wanted = spelling.replace(/-/g, "").toLowerCase();
    return options.findIndex((o) => o.textContent.toLowerCase() === wanted);
  }, typeSpelling);
  assert.ok(index >= 0, "no type " + typeSpelling);
  await page.select(selector, String(index));
}

// Types `value` into the value field with the keyboard, after selecting what it held.
async function typeValue(page, value) {
  await page.click("#value", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (value !== "") await page.keyboard.type(value);
}

function listedNames(flagsText) {
  // The flag-set text's pieces before the echo; the test's own reading of the text.
  const listed = flagsText.slice(0, flagsText.lastIndexOf(" ("));
  return listed === "" ? [] : listed.split(" | ");
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kgc-chromium-"));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
  // Chromium refuses to start as root without it; a user's run keeps the sandbox.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  try {
    const page = await open(browser);
    const size = fs.statSync(pagePath).size;

    await check("the page is one file of at most 340 KB (" + size + " bytes) that asks for nothing else", async () => {
      assert.ok(size <= 340 * 1024, size + " bytes");
      assert.deepEqual(page.kgcRequests, []);
      assert.deepEqual(page.kgcErrors, []);
    });

    await check("typed values of every type show the command's texts and field view", async () => {
      for (const c of expected.cases) {
        await chooseType(page, "#type", c.type);
        await typeValue(page, c.value);
        const shown = { single: await text(page, "#single"), flags: await text(page, "#flags"),
          hex: await text(page, "#hex"), fields: await text(page, "#fields"), error: await text(page, "#value-error") };
        assert.deepEqual(shown, { single: c.single, flags: c.flags, hex: c.hex, fields: c.fields, error: "" },
          c.type + " " + c.value);
        const marked = await page.$$eval("#members tr.listed td:first-child", (cells) => cells.map((x) => x.textContent));
        const members = await page.$$eval("#members tbody tr", (rows) =>
          rows.map((row) => ({ name: row.cells[0].textContent, hex: row.cells[1].textContent })));
        const bitSet = ["buffer-usage", "transform", "dataspace"].includes(c.type);
        const wanted = bitSet
          ? members.filter((m) => listedNames(c.flags).includes(m.name)).map((m) => m.name)
          : members.filter((m) => BigInt(m.hex) === BigInt(c.hex)).map((m) => m.name);
        assert.deepEqual(marked, wanted, "listed members of " + c.type + " " + c.value);
      }
    });

    // Printed for the record; the bound is a whole frame (16.7 ms), far above what it takes, so
    // that a loaded machine does not fail it.
    await check("an update after a keystroke takes less than a frame", async () => {
      await chooseType(page, "#type", "dataspace");
      await page.evaluate(() => { window.kgcTimings.decode.length = 0; });
      await typeValue(page, "0x88a0000");
      const times = await page.evaluate(() => window.kgcTimings.decode.slice());
      times.sort((a, b) => a - b);
      const median = times[Math.floor(times.length / 2)];
      console.log("     decode updates: " + times.length + ", median " + median.toFixed(2) + " ms, slowest " +
        times[times.length - 1].toFixed(2) + " ms");
      assert.ok(median < 1000 / 60, "median " + median + " ms");
    });

    await check("bad input gets a message and no stale result", async () => {
      const refusals = [
        ["dataspace", "abc", "'abc' is not a member of Dataspace"],
        ["dataspace", "0x1ffffffff", "'0x1ffffffff' is out of range for Dataspace"],
        ["buffer-usage", "0x10000000000000000", "is out of range for BufferUsage"],
        ["transform", "", "Type a value: a decimal number from"],
        ["hdr", "FLIP_H", "'FLIP_H' is not a member of Hdr (it is a member of Transform)"],
        ["dataspace", "GPU_TEXTURE", "'GPU_TEXTURE' is not a member of Dataspace (it is a member of BufferUsage)"],
        ["dataspace", "STANDARD_BT709|STANDARD_DCI_P3", "STANDARD_BT709 and STANDARD_DCI_P3 are two codes of the " +
          "standard field (together 0xb0000, STANDARD_ADOBE_RGB)"],
        ["dataspace", "\u0000\u0001\u00ff\u00fe", "'\\x00\\x01\\xc3\\xbf\\xc3\\xbe' is not a Dataspace value"],
        ["dataspace", "12\u00003", "'12\\x003' is not a Dataspace value"],
      ];
      for (const [type, value, message] of refusals) {
        await chooseType(page, "#type", "dataspace");
        await typeValue(page, "0x8810000");
        assert.equal(await text(page, "#single"), "V0_SRGB");
        await chooseType(page, "#type", type);
        // Pasted, as a binary file's bytes would be.
        await page.$eval("#value", (input, v) => { input.value = v; input.dispatchEvent(new Event("input")); }, value);
        const error = await text(page, "#value-error");
        assert.ok(error.includes(message), JSON.stringify(value) + ": " + error);
        for (const id of ["#called", "#single", "#flags", "#hex", "#fields"]) {
          assert.equal(await text(page, id), "", value + " " + id);
        }
        assert.equal((await page.$$("#members tr.listed")).length, 0);
      }
    });

    await check("the value box reads every text encode reads", async () => {
      await chooseType(page, "#type", "dataspace");
      for (const typed of ["0x8810000", "142671872", "V0_SRGB", "v0_srgb", "Dataspace::V0_SRGB",
        "STANDARD_BT709|TRANSFER_SRGB|RANGE_FULL", "standard_bt709, transfer_srgb, range_full",
        "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | TRANSFER_SRGB | RANGE_UNSPECIFIED | " +
          "RANGE_FULL | V0_SRGB (0x8810000)"]) {
        await page.$eval("#value", (input, v) => { input.value = v; input.dispatchEvent(new Event("input")); }, typed);
        assert.equal(await text(page, "#value-error"), "", typed);
        assert.equal(await text(page, "#hex"), "0x8810000", typed);
        assert.equal(await text(page, "#called"), "V0_SRGB", typed);
        assert.equal(await text(page, "#flags-note"), "", typed);
      }
      // A code type's flag-set row says that the value is one code.
      await chooseType(page, "#type", "pixel-format");
      await typeValue(page, "rgb_888");
      assert.equal(await text(page, "#called"), "RGB_888");
      assert.equal(await text(page, "#flags"), "RGBA_8888 | RGBX_8888 | RGB_888 (0x3)");
      assert.equal(await text(page, "#flags-note"),
        "A PixelFormat value is one code: the flag set lists every member whose bits it holds.");
    });

    await check("one message for an empty value, and the field codes apart from the bits merely present", async () => {
      await chooseType(page, "#type", "transform");
      await typeValue(page, "");
      const empty = await text(page, "#value-error");
      assert.ok(empty.startsWith("Type a value: ") && !empty.includes("is not a"), empty);
      await chooseType(page, "#type", "dataspace");
      await typeValue(page, "0x88a0000");
      const rows = await page.$$eval("#members tr.listed", (all) =>
        all.map((row) => [row.cells[0].textContent, row.className, row.cells[2].textContent]));
      const named = rows.filter(([, kind]) => kind.includes("named")).map(([name, , note]) => name + " " + note);
      assert.deepEqual(named, ["STANDARD_DCI_P3 ◆ standard", "TRANSFER_SRGB ◆ transfer", "RANGE_FULL ◆ range",
        "DISPLAY_P3 ◆ name"]);
      const present = rows.filter(([, kind]) => !kind.includes("named")).map(([name]) => name);
      for (const name of ["STANDARD_BT601_625", "STANDARD_BT470M"]) assert.ok(present.includes(name), name);
    });

    await check("the views' links keep the value's address; a link to no type lists the types", async () => {
      await chooseType(page, "#type", "dataspace");
      await typeValue(page, "0x8810000");
      const before = await page.evaluate(() => location.hash);
      await page.click('nav a[href="#build-view"]');
      assert.equal(await page.evaluate(() => location.hash), before);
      const lost = await open(browser, "#foo=1");
      assert.equal(await text(lost, "#value-error"), 'The link names no type: "foo" is none, for the value "1". ' +
        "The types are listed below, each with that value.");
      const links = await lost.$$eval("#members tbody a", (all) => all.map((a) => a.getAttribute("href")));
      assert.equal(links.length, 7);
      assert.ok(links.includes("#dataspace=1"), links.join(" "));
      await lost.close();
      // A link with a value but no type: the same refusal, the types linked with its value, no value
      // shown, and the address as it was.
      for (const [hash, value] of [["#0x88a0000", "0x88a0000"], ["#DISPLAY_P3", "DISPLAY_P3"],
        ["#=0x88a0000", "0x88a0000"]]) {
        const untyped = await open(browser, hash);
        assert.equal(await text(untyped, "#value-error"), "The link gives the value " + JSON.stringify(value) +
          " but no type. The types are listed below, each with that value.");
        const typed = await untyped.$$eval("#members tbody a", (all) => all.map((a) => a.getAttribute("href")));
        assert.ok(typed.includes("#dataspace=" + value), hash + ": " + typed.join(" "));
        for (const id of ["#called", "#single", "#flags", "#hex", "#fields"]) assert.equal(await text(untyped, id), "", hash + id);
        assert.equal(await untyped.$eval("#value", (input) => input.value), "", hash);
        assert.equal(await untyped.evaluate(() => location.hash), hash);
        await untyped.close();
      }
    });

    await check("a link carries the state, with any type name the command accepts", async () => {
      // The headline calls a value as the command's labels do; the single-value text is the library's.
      for (const [hash, single, called] of [["#dataspace=0x8810000", "V0_SRGB", "V0_SRGB"],
        ["#BUFFER_USAGE=0x133", "0x133", "CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE"],
        ["#buffer-usage=0x100", "GPU_TEXTURE", "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE"],
        ["#dataspace=0x10000", "STANDARD_BT709", "STANDARD_BT709|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED"],
        ["#PixelFormat=842094169", "YV12", "YV12"], ["#hdr=-1", "0xffffffff", "unknown 0xffffffff"]]) {
        const linked = await open(browser, hash);
        assert.equal(await text(linked, "#single"), single, hash);
        assert.equal(await text(linked, "#called"), called, hash);
        await linked.close();
      }
      await typeValue(page, "5");
      const link = await page.$eval("#share", (a) => a.getAttribute("href"));
      const linked = await open(browser, link);
      assert.equal(await text(linked, "#value-error"), "");
      assert.equal(await text(linked, "#flags"), await text(page, "#flags"));
      await linked.close();
      const unknown = await open(browser, "#nosuchtype=1");
      assert.match(await text(unknown, "#value-error"), /names no type: "nosuchtype" is none/);
      await unknown.close();
    });

    await check("ticking members and choosing field codes builds the value, as encode does", async () => {
      const usage = expected.cases.find((c) => c.type === "buffer-usage" && c.value === "0x133");
      await chooseType(page, "#build-type", "buffer-usage");
      await page.select("#build-field-cpu_read", "CPU_READ_OFTEN");
      await page.select("#build-field-cpu_write", "CPU_WRITE_OFTEN");
      await page.click("#build-flag-GPU_TEXTURE");
      const zeroCodes = await page.$$eval("#build-field-cpu_read option", (all) => all.map((o) => o.value));
      assert.deepEqual(zeroCodes, ["CPU_READ_NEVER", "CPU_READ_RARELY", "CPU_READ_OFTEN"], "a field with a zero code needs no empty choice");
      assert.equal(await text(page, "#build-hex"), "0x133");
      assert.equal(await text(page, "#build-decimal"), "307");
      assert.equal(await text(page, "#build-flags"), usage.flags);
      assert.match(await text(page, "#build-text"), /encode buffer-usage 'CPU_READ_OFTEN\|CPU_WRITE_OFTEN\|GPU_TEXTURE'/);
      await page.type("#build-field-vendor_hi", "0xffff000000000000");
      const wide = expected.cases.find((c) => c.type === "buffer-usage" && c.value === "0xffff000000000133");
      assert.equal(await text(page, "#build-hex"), wide.hex);
      assert.equal(await text(page, "#build-flags"), wide.flags);
      await page.type("#build-field-vendor", "1");
      assert.equal(await text(page, "#build-error"), "'1' has bits outside the vendor field (0xf0000000)");
      assert.equal(await text(page, "#build-hex"), "");
      assert.equal(await text(page, "#build-text"), "", "no command for a value that encode would refuse");

      await chooseType(page, "#build-type", "dataspace");
      await page.select("#build-field-standard", "STANDARD_BT709");
      await page.select("#build-field-transfer", "TRANSFER_SRGB");
      await page.select("#build-field-range", "RANGE_FULL");
      const srgb = expected.cases.find((c) => c.type === "dataspace" && c.value === "0x8810000");
      assert.equal(await text(page, "#build-hex"), "0x8810000");
      assert.equal(await text(page, "#build-single"), srgb.single);
      assert.equal(await text(page, "#build-flags"), srgb.flags);

      await chooseType(page, "#build-type", "pixel-format");
      await page.select("#build-code", "YV12");
      assert.equal(await text(page, "#build-hex"), "0x32315659");
    });

    await check("a pasted log is annotated exactly as gfxcommon annotate writes it", async () => {
      const paste = async (log) => page.$eval("#log", (area, v) => { area.value = v; area.dispatchEvent(new Event("input")); }, log);
      await paste(sampleLog);
      assert.equal(await text(page, "#annotated"), expected.annotated);
      const marks = await page.$$eval("#annotated mark", (all) => all.map((m) => m.textContent));
      const inserted = (expected.annotated.match(/ \[gfx: [^\]]*\]/g) || []).length - (sampleLog.match(/ \[gfx: /g) || []).length;
      assert.equal(marks.length, inserted);
      assert.ok(marks.every((m) => m.startsWith(" [gfx: ") && m.endsWith("]")), marks.join("\n"));
      assert.equal((await page.$$("#annotated b")).length, 0, "the log's markup is shown as text");

      const repeats = 1000;
      await page.evaluate(() => { window.kgcTimings.annotate.length = 0; });
      await paste(sampleLog.repeat(repeats));
      assert.equal(await text(page, "#annotated"), expected.annotated.repeat(repeats));
      const [took] = await page.evaluate(() => window.kgcTimings.annotate.slice());
      console.log("     " + (sampleLog.match(/\n/g) || []).length * repeats + " pasted lines annotated and drawn in " + took.toFixed(1) + " ms");
      assert.match(await text(page, "#annotate-note"), /values annotated in 7000 lines/);
      await paste("hdr=1\n");
      assert.equal(await text(page, "#annotate-note"), "1 value annotated in 1 line.");

      await paste("format=1 \u0000\u0001\u0002 usage=0x133\n");
      assert.match(await text(page, "#annotate-note"), /control characters, as a binary file does/);
      assert.equal(await text(page, "#annotated"), "format=1 [gfx: RGBA_8888] \u0000\u0001\u0002 usage=0x133 [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE]\n");
    });

    await check("the lines once mislabelled are annotated as the command annotates them, --hex by the switch", async () => {
      const paste = async (log) => page.$eval("#log", (area, v) => { area.value = v; area.dispatchEvent(new Event("input")); }, log);
      const setHex = async (on) => page.$eval("#log-hex", (box, v) => {
        if (box.checked !== v) box.click();
      }, on);
      for (const line of expected.lines) {
        await setHex(line.hex);
        await paste(line.line + "\n");
        assert.equal(await text(page, "#annotated"), line.annotated, line.line);
      }
      // The switch annotates the log shown again.
      await setHex(false);
      await paste("usage=00000933\n");
      assert.equal(await text(page, "#annotated"), "usage=00000933\n");
      await setHex(true);
      assert.equal(await text(page, "#annotated"), "usage=00000933 [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE|COMPOSER_OVERLAY]\n");
      await setHex(false);
    });

    await check("an opened binary file is annotated byte for byte, with a message", async () => {
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "kgc-log-")), "dump.bin");
      fs.writeFileSync(file, Buffer.from([0x66, 0x6f, 0x72, 0x6d, 0x61, 0x74, 0x3d, 0x31, 0x20, 0xff, 0xfe, 0x00, 0x0a]));
      const input = await page.$("#log-file");
      await input.uploadFile(file);
      await page.waitForFunction(() => document.getElementById("annotate-note").textContent.includes("dump.bin"));
      assert.match(await text(page, "#annotate-note"), /not UTF-8 text/);
      assert.equal(await text(page, "#annotated"), "format=1 [gfx: RGBA_8888] \ufffd\ufffd\u0000\n");
    });

    await check("the annotated log can be copied out", async () => {
      await browser.defaultBrowserContext().overridePermissions(pageUrl, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
      await page.$eval("#log", (area, v) => { area.value = v; area.dispatchEvent(new Event("input")); }, sampleLog);
      await page.click("#copy");
      await page.waitForFunction(() => document.getElementById("annotate-note").textContent.includes("copied"));
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected.annotated);
    });

    await check("keyboard only: every control is reachable with Tab and has a label", async () => {
      const keyboardPage = await open(browser);
      const controls = await keyboardPage.$$eval("input, select, textarea, button, a[href], [tabindex]", (all) =>
        all.map((element) => {
          const label = element.labels && element.labels.length > 0 ? element.labels[0].textContent
            : element.getAttribute("aria-label") || (["A", "BUTTON"].includes(element.tagName) ? element.textContent : "");
          return { id: element.id || element.textContent, label: label.trim() };
        }));
      for (const control of controls) assert.notEqual(control.label, "", control.id + " has no label");
      const reached = new Set();
      for (let i = 0; i < controls.length + 5; ++i) {
        await keyboardPage.keyboard.press("Tab");
        reached.add(await keyboardPage.evaluate(() => document.activeElement.id || document.activeElement.textContent));
      }
      for (const control of controls) assert.ok(reached.has(control.id), control.id + " is not reached with Tab");

      // A value built with the keyboard alone: focus a flag, tick it with the space bar.
      await keyboardPage.focus("#build-flag-GPU_TEXTURE");
      await keyboardPage.keyboard.press("Space");
      assert.equal(await text(keyboardPage, "#build-hex"), "0x100");
      await keyboardPage.close();
    });

    if (screenshots) {
      fs.mkdirSync(screenshots, { recursive: true });
      const shot = await open(browser, "#dataspace=0x88a0000");
      await shot.setViewport({ width: 1200, height: 900 });
      await shot.$eval("#log", (area, v) => { area.value = v; area.dispatchEvent(new Event("input")); }, sampleLog);
      await shot.select("#build-field-cpu_read", "CPU_READ_OFTEN");
      await shot.click("#build-flag-GPU_TEXTURE");
      for (const view of ["decode", "build", "annotate"]) {
        const section = await shot.$("#" + view + "-view");
        await section.screenshot({ path: path.join(screenshots, view + ".png") });
      }
      await typeValue(shot, "V0_SRGB");
      await (await shot.$("#decode-view")).screenshot({ path: path.join(screenshots, "decode-bad-value.png") });
      await shot.close();
    }
    console.log(passed + " checks passed");
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch(() => process.exit(1));
