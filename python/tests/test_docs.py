"""The Python sessions (```pycon blocks) of the README and docs/, run with the installed package as
doctest runs them: a session that drifts from what the package does fails here."""

import doctest
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def sessions(path):
    """(first line number, text) of each pycon block."""
    found, lines, first = [], None, 0
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if lines is None and line.strip() == "```pycon":
            lines, first = [], number + 1
        elif lines is not None and line.startswith("```"):
            found.append((first, "\n".join(lines) + "\n"))
            lines = None
        elif lines is not None:
            lines.append(line)
    return found


CASES = [(path, first, text) for path in DOCUMENTS if path.exists() for first, text in sessions(path)]


def test_the_documents_hold_sessions():
    # The README and docs/ travel with the tests in the project's tree; without them there is nothing to run.
    if not (ROOT / "README.md").exists():
        pytest.skip("run from the project's tree: no README.md above the tests")
    assert CASES, "no ```pycon session in the README or docs/"


@pytest.mark.parametrize("path, first, text", CASES, ids=[f"{p.name}:{f}" for p, f, _ in CASES])
def test_session_gives_what_it_shows(path, first, text):
    test = doctest.DocTestParser().get_doctest(text, {}, f"{path.name}:{first}", str(path), first - 1)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    assert runner.failures == 0, f"{path.name}:{first}: the session differs from what it shows (see above)"
