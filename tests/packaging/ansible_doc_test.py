#!/usr/bin/env python3
"""The Ansible module qvr1 documents itself: its DOCUMENTATION, EXAMPLES and
RETURN are YAML whose texts are strings, ansible-doc shows it from the folder
it is installed in with every option its argument_spec takes (of the same
type, default and need) and those it documents ahead of them, and its
EXAMPLES, put in a play of their own, pass ansible-playbook --syntax-check.

Usage: ansible_doc_test.py MODULE_DIR
"""
import ast
import json
import os
import subprocess
import sys
import tempfile

import yaml

MODULES = sys.argv[1]
MODULE = os.path.join(MODULES, 'qvr1.py')
failures = []

# What the module documents whatever its code takes yet: the options of a
# fast line and of qvr1ctl's time limit.
DOCUMENTED = {
    'port': {'type': 'str', 'required': True},
    'src': {'type': 'path', 'required': True},
    'only': {'type': 'str'},
    'fast': {'type': 'bool', 'default': False},
    'timeout': {'type': 'int', 'default': 600},
    'qvr1ctl': {'type': 'path', 'default': 'qvr1ctl'},
}


def check(what, condition, detail=''):
    if condition:
        print('PASS ' + what)
    else:
        failures.append(what)
        print('FAIL %s %s' % (what, detail), file=sys.stderr)


def texts_of(node, path=''):
    """Every description, short description and note with where it is."""
    if isinstance(node, dict):
        for key, value in node.items():
            where = path + '.' + str(key)
            if key in ('description', 'short_description', 'notes'):
                for item in value if isinstance(value, list) else [value]:
                    yield where, item
            else:
                yield from texts_of(value, where)
    elif isinstance(node, list):
        for n, item in enumerate(node):
            yield from texts_of(item, '%s[%d]' % (path, n))


def argument_spec(tree):
    """The options of AnsibleModule(argument_spec=dict(...)), as literals."""
    for node in ast.walk(tree):
        if isinstance(node, ast.keyword) and node.arg == 'argument_spec' and isinstance(node.value, ast.Call):
            return {k.arg: {o.arg: ast.literal_eval(o.value) for o in v.keywords}
                    for k, v in zip(node.value.keywords, [k.value for k in node.value.keywords])}
    return {}


with open(MODULE, encoding='utf-8') as source:
    tree = ast.parse(source.read())
blocks = {node.targets[0].id: node.value.value for node in tree.body
          if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name)
          and node.targets[0].id in ('DOCUMENTATION', 'EXAMPLES', 'RETURN')}

parsed = {}
for name in ('DOCUMENTATION', 'EXAMPLES', 'RETURN'):
    try:
        parsed[name] = yaml.safe_load(blocks.get(name, ''))
    except yaml.YAMLError as error:
        parsed[name] = None
        check('%s is YAML' % name, False, str(error))
    else:
        check('%s is YAML' % name, parsed[name] is not None)
check('DOCUMENTATION and RETURN are mappings, EXAMPLES a list of tasks',
      isinstance(parsed['DOCUMENTATION'], dict) and isinstance(parsed['RETURN'], dict)
      and isinstance(parsed['EXAMPLES'], list))
for where, text in list(texts_of(parsed['DOCUMENTATION'])) + list(texts_of(parsed['RETURN'])):
    check('%s is a string' % where, isinstance(text, str), repr(text))

with tempfile.TemporaryDirectory() as home:
    environment = dict(os.environ, HOME=home, ANSIBLE_HOME=home, ANSIBLE_LOCAL_TEMP=os.path.join(home, 'tmp'),
                       ANSIBLE_LIBRARY=MODULES, ANSIBLE_NOCOLOR='1')
    doc = subprocess.run(['ansible-doc', '-M', MODULES, '--json', 'qvr1'], capture_output=True, text=True,
                         env=environment, timeout=120)
    check('ansible-doc shows the module', doc.returncode == 0 and not doc.stderr.strip(), doc.stderr)
    try:
        shown = json.loads(doc.stdout)['qvr1']['doc']
    except (ValueError, KeyError) as error:
        shown = {}
        check('ansible-doc --json names qvr1', False, str(error))
    options = shown.get('options', {})
    for name, expected in DOCUMENTED.items():
        option = options.get(name, {})
        check('ansible-doc shows the option %s' % name, bool(option.get('description')), repr(option))
        for field, value in expected.items():
            check('%s: %s is %r' % (name, field, value), field in option and option[field] == value,
                  repr(option.get(field)))
    # What the code takes is what the page says, option by option.
    for name, taken in argument_spec(tree).items():
        option = options.get(name, {})
        check('the code\'s option %s is documented' % name, bool(option), repr(sorted(options)))
        for field in ('type', 'default', 'required'):
            check('%s: its %s in the code is the documented one' % (name, field),
                  taken.get(field, None if field != 'required' else False)
                  == option.get(field, None if field != 'required' else False),
                  '%r, documented %r' % (taken.get(field), option.get(field)))
    check('ansible-doc shows the notes as text', all(isinstance(n, str) for n in shown.get('notes', [])),
          repr(shown.get('notes')))

    # The examples as a playbook would hold them.
    playbook = os.path.join(home, 'examples.yml')
    with open(playbook, 'w', encoding='utf-8') as play:
        play.write('- hosts: localhost\n  connection: local\n  gather_facts: false\n  tasks:\n')
        for line in blocks.get('EXAMPLES', '').splitlines():
            play.write(('    ' + line).rstrip() + '\n')
    syntax = subprocess.run(['ansible-playbook', '-i', 'localhost,', '--syntax-check', playbook],
                            capture_output=True, text=True, env=environment, timeout=120)
    check('the EXAMPLES pass ansible-playbook --syntax-check', syntax.returncode == 0,
          syntax.stdout + syntax.stderr)

print('%d failed' % len(failures))
sys.exit(1 if failures else 0)
