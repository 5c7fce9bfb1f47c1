#!/usr/bin/env python3
"""Runs the examples of the README and docs/ whose output they show, and compares it, as doctest
does for Python: an example that drifts from what the code does fails here, not in a reader's hands.

- A ```console block is a transcript: each line that begins with "$ " is a command, run by bash in a
  scratch folder with gfxcommon on PATH, and the lines up to the next command are its standard
  output, exactly.
- A ```cpp block with at least one line that ends in `// "TEXT"` (the expression gives TEXT),
  `// == VALUE` (it equals VALUE) or, after `std::cout << X;`, `// prints "TEXT"` is compiled as a
  program (its #include and using lines first, the rest in main) against the built library, and
  run. A block that includes fmt.h links fmt.
- ```pycon blocks are Python sessions: python/tests/test_docs.py runs them with the installed package.

    doc_examples.py --gfxcommon PATH --compiler CXX --flags "..." --libraries "..." [--fmt "..."] FILE...
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

EXPECT_TEXT = re.compile(r'^(?P<indent>\s*)(?P<expr>.*?);\s*// (?P<text>"(?:[^"\\]|\\.)*")\s*$')
EXPECT_EQUAL = re.compile(r"^(?P<indent>\s*)(?P<expr>.*?);\s*// == (?P<value>.+?)\s*$")
EXPECT_PRINTS = re.compile(r'^(?P<indent>\s*)std::cout << (?P<expr>.*?);\s*// prints (?P<text>"(?:[^"\\]|\\.)*")\s*$')

PRELUDE = r"""#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
namespace kgc_doc {
int failures = 0;
template <typename T>
void text(int line, const T& got, std::string_view expected) {
    const std::string shown{std::string_view(got)};
    if (shown != expected) {
        std::printf("line %d: gives \"%s\", the documentation says \"%.*s\"\n", line, shown.c_str(),
                    static_cast<int>(expected.size()), expected.data());
        ++failures;
    }
}
template <typename T, typename U>
void equal(int line, const T& got, const U& expected) {
    if (!(got == expected)) {
        std::printf("line %d: differs from the value the documentation gives\n", line);
        ++failures;
    }
}
}  // namespace kgc_doc
"""


def blocks(path):
    """(language, first line number, lines) of each fenced block of a Markdown file."""
    found, current = [], None
    with open(path, encoding="utf-8") as markdown:
        for number, line in enumerate(markdown, 1):
            line = line.rstrip("\n")
            if current is None and line.startswith("```"):
                current = (line[3:].strip(), number + 1, [])
            elif current is not None and line.startswith("```"):
                found.append(current)
                current = None
            elif current is not None:
                current[2].append(line)
    return found


def cpp_program(first, lines):
    head, body, checks = [], [], 0
    for offset, line in enumerate(lines):
        number = first + offset
        if line.startswith("#include") or line.startswith("using namespace"):
            head.append(line)
            continue
        prints, text, equal = EXPECT_PRINTS.match(line), EXPECT_TEXT.match(line), EXPECT_EQUAL.match(line)
        if prints:
            body.append(f"{{ std::ostringstream kgc_out; kgc_out << {prints['expr']}; "
                        f"kgc_doc::text({number}, kgc_out.str(), {prints['text']}); }}")
        elif text:
            body.append(f"kgc_doc::text({number}, {text['expr']}, {text['text']});")
        elif equal:
            body.append(f"kgc_doc::equal({number}, {equal['expr']}, {equal['value']});")
        else:
            body.append(line)
            continue
        checks += 1
    if checks == 0:
        return None
    return "\n".join(head) + "\n" + PRELUDE + "int main() {\n" + "\n".join(body) + \
        "\n    return kgc_doc::failures == 0 ? 0 : 1;\n}\n"


def run_cpp(path, first, lines, args, scratch):
    program = cpp_program(first, lines)
    if program is None:
        return True
    uses_fmt = any("fmt.h" in line for line in lines)
    if uses_fmt and args.fmt is None:
        print(f"{path}:{first}: skipped: no fmt to link (--fmt)")
        return True
    source = os.path.join(scratch, f"example_{first}.cpp")
    binary = os.path.join(scratch, f"example_{first}")
    with open(source, "w", encoding="utf-8") as out:
        out.write(program)
    command = [args.compiler, *shlex.split(args.flags), source, "-o", binary, *shlex.split(args.libraries)]
    if uses_fmt:
        command += shlex.split(args.fmt)
    compiled = subprocess.run(command, capture_output=True, text=True)
    if compiled.returncode != 0:
        print(f"{path}:{first}: the example does not compile:\n{compiled.stderr}")
        return False
    ran = subprocess.run([binary], capture_output=True, text=True)
    if ran.returncode != 0:
        print(f"{path}:{first}: the example's results differ:\n{ran.stdout}{ran.stderr}")
        return False
    return True


def run_console(path, first, lines, args, scratch):
    ok = True
    steps = []
    for offset, line in enumerate(lines):
        if line.startswith("$ "):
            steps.append((first + offset, line[2:], []))
        elif steps:
            steps[-1][2].append(line)
        else:
            print(f"{path}:{first + offset}: output before any command")
            return False
    environment = dict(os.environ, PATH=os.path.dirname(os.path.abspath(args.gfxcommon)) + os.pathsep +
                       os.environ.get("PATH", ""))
    for number, command, expected_lines in steps:
        expected = "".join(line + "\n" for line in expected_lines)
        ran = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment, capture_output=True, text=True)
        if ran.stdout != expected:
            print(f"{path}:{number}: `{command}` writes\n{ran.stdout}{ran.stderr}\nwhere the documentation shows\n"
                  f"{expected}")
            ok = False
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--flags", default="")
    parser.add_argument("--libraries", default="")
    parser.add_argument("--fmt")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    ok, examples = True, 0
    with tempfile.TemporaryDirectory() as scratch:
        for path in args.files:
            for language, first, lines in blocks(path):
                if language == "console":
                    examples += 1
                    ok = run_console(path, first, lines, args, scratch) and ok
                elif language == "cpp":
                    examples += 1
                    ok = run_cpp(path, first, lines, args, scratch) and ok
    print(f"{examples} examples of {len(args.files)} files: {'as shown' if ok else 'some differ'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
