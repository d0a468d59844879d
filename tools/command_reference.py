#!/usr/bin/env python3
"""Writes the command reference: every declaration that game code sees through kestrel.h, one
line each with its comment, grouped by header in the umbrella header's order.

    command_reference.py SOURCE_DIR             prints the reference
    command_reference.py SOURCE_DIR --check MD  exits 1 (with a diff) when MD is not current
"""
import difflib
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^#include\s+"([^"]+)"\s*(?://\s*(.*))?$')
TYPE_HEAD = re.compile(r'^(?:template\s*<[^>]*>\s*)?(class|struct|enum(?:\s+class)?)\s+(\w+)')
ACCESS = re.compile(r'^(public|private|protected)\s*:$')
DEFINE = re.compile(r'^#define\s+(\w+)\(([^)]*)\)')
INVOCATION = re.compile(r'^(\w+)\((.*)\)$')


def split_arguments(text):
    """Macro arguments, split at the commas outside parentheses."""
    parts, depth, current = [], 0, ''
    for c in text:
        if c == ',' and depth == 0:
            parts.append(current.strip())
            current = ''
            continue
        depth += (c == '(') - (c == ')')
        current += c
    return parts + [current.strip()]


def split_comment(line):
    """The code of a line and its // comment, ignoring // inside string literals."""
    in_string = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != '\\'):
            in_string = not in_string
        elif not in_string and line.startswith('//', i):
            return line[:i].strip(), line[i + 2:].strip()
    return line.strip(), ''


class Header:
    """The entries of one public header: (indent, code, comment) tuples."""

    def __init__(self, path):
        self.entries = []
        self.stack = []      # 'namespace', 'public', 'private', 'enum' or 'skip'
        self.code = ''
        self.comments = []
        self.above = []
        self.macros = {}      # name: (parameters, declarations, comment)
        self.macro = None     # the macro whose continued lines are being read
        lines = path.read_text().splitlines()
        self.summary = first_sentence(lines)
        for line in lines:
            self.read_line(line)

    def collecting(self):
        return self.stack and self.stack[-1] in ('namespace', 'public')

    def indent(self):
        return sum(1 for s in self.stack if s in ('public', 'private', 'enum'))

    def emit(self, code):
        code = re.sub(r'\s+', ' ', code).strip().rstrip(';').strip()
        comment = ' '.join(self.comments) or ' '.join(self.above)
        if code and not code.startswith('~') and not code.startswith('static_assert'):
            self.entries.append((self.indent(), code, comment))
        self.code, self.comments, self.above = '', [], []

    def read_preprocessor(self, line):
        """Keeps the declarations a function-like macro stands for; skips other directives."""
        continued = line.rstrip().endswith('\\')
        body = line.rstrip().rstrip('\\').strip()
        if self.macro is None:
            match = DEFINE.match(body)
            if not match or not continued:
                return
            params = [p.strip() for p in match.group(2).split(',')]
            self.macro = match.group(1)
            self.macros[self.macro] = (params, [], ' '.join(self.above))
            self.above = []
            return
        if body:
            self.macros[self.macro][1].append(body)
        if not continued:
            self.macro = None

    def expand(self, code):
        """A macro's use as one entry: its first declaration, and how many more it makes."""
        match = INVOCATION.match(code)
        if not match or match.group(1) not in self.macros:
            return False
        params, declarations, comment = self.macros[match.group(1)]
        first = declarations[0].split('{')[0].rstrip(';').strip() if declarations else ''
        for param, argument in zip(params, split_arguments(match.group(2))):
            first = re.sub(r'\b' + re.escape(param) + r'\b', argument, first)
        first = re.sub(r'operator\s+(\S+)\(', r'operator\1(', first)
        more = len(declarations) - 1
        note = '(and %d more argument types)' % more if more else ''
        self.comments = [c for c in (comment, note) if c]
        self.macros[match.group(1)] = (params, declarations, '')
        self.emit(first)
        return True

    def read_line(self, line):
        if self.macro is not None or line.lstrip().startswith('#'):
            self.read_preprocessor(line)
            return
        code, comment = split_comment(line)
        if self.collecting() and not self.code and self.expand(code):
            return
        if not code:
            if comment and self.collecting() and not self.code:
                self.above.append(comment)
            elif not comment:
                self.above = []
            else:
                self.comments.append(comment)
            return
        if ACCESS.match(code) and self.stack and self.stack[-1] in ('public', 'private'):
            self.stack[-1] = 'public' if code.startswith('public') else 'private'
            return
        if comment:
            self.comments.append(comment)
        if self.stack and self.stack[-1] == 'enum':
            self.read_enumerators(code)
            return
        for c in code:
            self.read_char(c)
        if self.code.strip() and self.collecting():
            self.code += ' '

    def read_enumerators(self, code):
        if code.startswith('}'):
            self.stack.pop()
            self.code, self.comments, self.above = '', [], []
            return
        names = [part.split('=')[0].strip() for part in code.split(',')]
        listed = ', '.join(n for n in names if n)
        self.entries.append((self.indent(), listed, ' '.join(self.comments)))
        self.comments = []

    def read_char(self, c):
        if self.stack and self.stack[-1] == 'skip':
            if c == '{':
                self.stack.append('skip')
            elif c == '}':
                self.stack.pop()
                if not self.stack or self.stack[-1] != 'skip':
                    self.code, self.comments, self.above = '', [], []
            return
        if c == '{':
            self.open_brace()
        elif c == '}':
            if self.stack:
                self.stack.pop()
            self.code, self.comments, self.above = '', [], []
        elif c == ';':
            if self.collecting():
                self.emit(self.code)
            self.code, self.comments, self.above = '', [], []
        else:
            self.code += c

    def open_brace(self):
        head = self.code.strip()
        if head.startswith('namespace'):
            self.stack.append('namespace')
            self.code, self.comments, self.above = '', [], []
            return
        match = TYPE_HEAD.match(head)
        if match and '(' not in head and '=' not in head:
            if self.collecting():
                self.emit(head)
            kind = match.group(1)
            self.stack.append('enum' if kind.startswith('enum') else 'public' if kind == 'struct' else 'private')
            return
        if self.collecting() and '(' in head:
            self.emit(head)  # an inline definition: its signature
        self.stack.append('skip')


def first_sentence(lines):
    """The header's opening comment, to its first full stop."""
    text = ''
    for line in lines:
        if not line.startswith('//') or (text and not line[2:].strip()):
            break
        text += ' ' + line[2:].strip()
    text = text.strip()
    end = text.find('. ')
    return text[:end + 1] if end >= 0 else text


def public_headers(runtime, header, seen):
    """The headers game code gets through `header`, each after those it includes."""
    for line in (runtime / header).read_text().splitlines():
        match = INCLUDE.match(line.strip())
        if not match or match.group(1) in seen or match.group(1).endswith('_c.h'):
            continue
        seen.add(match.group(1))
        yield from public_headers(runtime, match.group(1), seen)
        yield match.group(1), (match.group(2) or '').strip()


def reference(source):
    runtime = Path(source) / 'runtime'
    out = ['# Kestrel command reference', '',
           'Every command, type and constant that `kestrel.h` gives a game, one a line with its',
           'comment, in the umbrella header\'s order. Made from the public headers by',
           '`tools/command_reference.py`; the test suite checks that this page is current. Numbers',
           'are doubles and texts `ValueString`s; commands never throw (soft failures come back as',
           'values such as 0, -1 or "NO_DATA").', '']
    for name, title in public_headers(runtime, 'kestrel.h', set()):
        header = Header(runtime / name)
        if not header.entries:
            continue
        heading = title or header.summary.split(':')[0].rstrip('.')
        out += ['## ' + heading[:1].upper() + heading[1:] + ' (`' + name + '`)', '']
        if len(header.summary) > len(heading) + len(' and the rest.'):
            out += [header.summary, '']
        for indent, code, comment in header.entries:
            out.append('  ' * indent + '- `' + code + '`' + (': ' + comment if comment else ''))
        out.append('')
    return '\n'.join(out)


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != '--check'):
        sys.stderr.write(__doc__)
        return 2
    text = reference(argv[1])
    if len(argv) == 2:
        sys.stdout.write(text)
        return 0
    current = Path(argv[3]).read_text() if Path(argv[3]).exists() else ''
    if current == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True),
                                               argv[3], 'made from the headers'))
    print('\n' + argv[3] + ' is not current: run tools/command_reference.py . > ' + argv[3])
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
