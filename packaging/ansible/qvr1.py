# Ansible module for QVR-1 zone mixers, through qvr1ctl. Ansible runs it with
# the Python it finds on the control node, so it needs no "#!" line.

DOCUMENTATION = r'''
module: qvr1
short_description: Bring a QVR-1 zone mixer to the settings of a .qvx file
description:
  - Runs C(qvr1ctl sync --json) on the control node, so that the mixer on PORT
    holds the settings of SRC; only the settings that differ are sent.
  - In check mode runs C(qvr1ctl verify --json) instead, which sends queries only
    and changes nothing on the mixer. It reports a change exactly when the real
    run would send something, and fails the host when the mixer could not be
    compared at all (no version, every query refused), with qvr1ctl's message.
  - An early mixer (software 1.04 and below) cannot report its names, mic gates
    and paging mic attenuation, so they are sent on every apply and both check
    mode and the real run report a change for it; C(unreported) lists them.
  - Ansible runs as many hosts at once as its C(forks) (C(-f), 5 by default),
    so set C(-f) to at least the number of mixers; then a site of many mixers
    takes about as long as one (32 mixers at C(-f 8) take about 4 times one).
options:
  port:
    description: The mixer's port as qvr1ctl takes it (COM1 ... COM4, a device path, auto, or a serial device server's tcp://HOST:PORT, telnet://HOST:PORT or rfc2217://HOST:PORT).
    required: true
    type: str
  src:
    description: The configuration file (.qvx) the mixer is to hold, on the control node; give it whole (for example under playbook_dir), since the module does not run in the playbook's folder.
    required: true
    type: path
  only:
    description: >-
      The part to read and send alone, as qvr1ctl's --only takes it: all, outputs, inputs, system,
      or a zone, group or input with its number in either form, "zone 3" or "zone3" (also "group 1",
      "group1", "input 5", "input5").
    type: str
  fast:
    description: >-
      Take the line as a fast one, as qvr1ctl's --fast does: each read ends as soon as the mixer's
      reply has come, which nearly halves a whole read. Only for a mixer that answers within about
      45 ms.
    type: bool
    default: false
  timeout:
    description: >-
      How long qvr1ctl may run, in seconds; a run that takes longer is stopped and fails the host.
    type: int
    default: 600
  qvr1ctl:
    description: The qvr1ctl program; the one on PATH by default.
    type: path
    default: qvr1ctl
notes:
  - "Run it with a local connection (C(connection: local)); the serial line or the device server is reached from the control node."
'''

EXAMPLES = r'''
- name: Bring the mixer to the site's file
  qvr1:
    port: "{{ qvr1_port }}"
    src: "{{ playbook_dir }}/files/lobby.qvx"

- name: Zone 3 alone, over a device server's fast line
  qvr1:
    port: tcp://10.0.4.11:4001
    src: "{{ playbook_dir }}/files/lobby.qvx"
    only: zone3
    fast: true
    timeout: 120
'''

RETURN = r'''
changed:
  description: Whether something was sent (in check mode, would be sent; the mixer differs, holds settings that could not be read, or is an early mixer with settings it cannot report).
  type: bool
differences:
  description: The settings that differed, as [{key, file, mixer}] in the words of qvr1ctl show.
  type: list
not_read:
  description: The keys of the settings that could not be read.
  type: list
unreported:
  description: For an early mixer, the keys of the settings it cannot report (never compared, sent on every apply).
  type: list
rc:
  description: qvr1ctl's exit status.
  type: int
msg:
  description: On failure, qvr1ctl's message.
  type: str
'''

import json
import re
import signal
import subprocess

from ansible.module_utils.basic import AnsibleModule

# qvr1ctl's exit status: 1 from verify is a mixer that differs (a change in
# check mode); 1 from sync is a refused command. 2 to 5 fail the host.
DIFFERS = 1


# How long qvr1ctl has, once asked to stop, to end the exchange under way.
STOP_GRACE = 10


class UnexpectedJson(Exception):
    """qvr1ctl's JSON holds a field of another type than the module reads."""


def type_name(value):
    return {dict: 'an object', list: 'a list', str: 'a text', bool: 'true or false', int: 'a number',
            float: 'a number', type(None): 'null'}.get(type(value), type(value).__name__)


def field(result, name, kind, what, default):
    """result[name], of the type `kind`, or `default` when it is not there."""
    value = result.get(name, default)
    if not isinstance(value, kind) or (kind is not bool and isinstance(value, bool)):
        raise UnexpectedJson('"%s" is %s, not %s' % (name, type_name(value), what))
    return value


def read_result(result):
    """The fields the module uses, each checked for its type."""
    if not isinstance(result, dict):
        raise UnexpectedJson('it is %s, not an object' % type_name(result))
    differences = field(result, 'differences', list, 'a list', [])
    for n, d in enumerate(differences):
        if not isinstance(d, dict):
            raise UnexpectedJson('"differences" item %d is %s, not an object' % (n + 1, type_name(d)))
        for key in ('key', 'file', 'mixer'):
            if not isinstance(d.get(key), str):
                raise UnexpectedJson('"%s" of "differences" item %d is %s, not a text'
                                     % (key, n + 1, type_name(d.get(key))))
    keys = {}
    for name in ('not_read', 'unreported'):
        keys[name] = field(result, name, list, 'a list', [])
        for n, key in enumerate(keys[name]):
            if not isinstance(key, str):
                raise UnexpectedJson('"%s" item %d is %s, not a text' % (name, n + 1, type_name(key)))
    return {
        'differences': differences,
        'not_read': keys['not_read'],
        'unreported': keys['unreported'],
        'changed': field(result, 'changed', bool, 'true or false', False),
        'message': field(result, 'message', str, 'a text', ''),
        'outcome': field(result, 'outcome', dict, 'an object', None) if 'outcome' in result else None,
    }


def run(command, timeout):
    """rc, out, err of qvr1ctl; rc None when it did not end in time. Stopped
    with SIGTERM first, so that it ends after the exchange under way and says
    how far it got."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, errors='replace')
    try:
        out, err = process.communicate(timeout=timeout)
        return process.returncode, out, err
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGTERM)
        try:
            out, err = process.communicate(timeout=STOP_GRACE)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        return None, out, err


def diff_of(differences):
    """Before and after by key, for --diff."""
    before = ''.join('%s: %s\n' % (d['key'], d['mixer']) for d in differences)
    after = ''.join('%s: %s\n' % (d['key'], d['file']) for d in differences)
    return {'before': before, 'after': after, 'before_header': 'mixer', 'after_header': 'file'}


def main():
    module = AnsibleModule(
        argument_spec=dict(
            port=dict(type='str', required=True),
            src=dict(type='path', required=True),
            only=dict(type='str'),
            fast=dict(type='bool', default=False),
            qvr1ctl=dict(type='path', default='qvr1ctl'),
            timeout=dict(type='int', default=600),
        ),
        supports_check_mode=True,
    )
    params = module.params
    if params['timeout'] <= 0:
        module.fail_json(msg='timeout is a number of seconds above 0, not %d' % params['timeout'], changed=False,
                         rc=2, differences=[], not_read=[])
    program = params['qvr1ctl']
    if '/' not in program:
        program = module.get_bin_path(program, required=True)
    subcommand = 'verify' if module.check_mode else 'sync'
    # Every argument goes as a word of its own: nothing is read by a shell.
    command = [program, subcommand, '--json', '--port', params['port']]
    if params['only']:
        # A part and nothing else: no word of it can become an option.
        # "zone 3", "zone3" and "zone  3" alike go as the two words "zone" "3".
        part = re.fullmatch(r'\s*(all|outputs|inputs|system|(zone|group|input)\s*([0-9]+))\s*', params['only'])
        if not part:
            module.fail_json(msg='only takes all, outputs, inputs, system, zone N, group N or input N '
                             '(also zoneN), not %r' % params['only'], changed=False, rc=2, differences=[],
                             not_read=[])
        command += ['--only'] + ([part.group(2), part.group(3)] if part.group(2) else [part.group(1)])
    if params['fast']:
        command += ['--fast']
    command += ['--', params['src']]
    try:
        rc, out, err = run(command, params['timeout'])
    except OSError as e:
        module.fail_json(msg='cannot run %s: %s' % (program, e), changed=False, differences=[], not_read=[])
    if rc is None:
        # What it did before it was stopped is not known: it may have sent.
        module.fail_json(msg='qvr1ctl did not end within %d s and was stopped: %s'
                         % (params['timeout'], err.strip().splitlines()[-1] if err.strip() else 'it said nothing'),
                         stdout=out, stderr=err, changed=not module.check_mode, differences=[], not_read=[])

    try:
        result = json.loads(out.strip().splitlines()[-1]) if out.strip() else None
    except ValueError:
        result = None
    if result is None:
        module.fail_json(msg='qvr1ctl gave no JSON: %s' % (err.strip() or out.strip()), rc=rc,
                         stdout=out, stderr=err, changed=False, differences=[], not_read=[])
    try:
        fields = read_result(result)
    except UnexpectedJson as e:
        module.fail_json(msg="qvr1ctl's JSON is not as this module reads it: %s" % e, rc=rc,
                         stdout=out, stderr=err, changed=False, differences=[], not_read=[])

    differences = fields['differences']
    not_read = fields['not_read']
    unreported = fields['unreported']
    outcome = {
        'changed': False,
        'differences': differences,
        'not_read': not_read,
        'unreported': unreported,
        'rc': rc,
        'stderr': err,
    }
    if fields['outcome'] is not None:
        outcome['outcome'] = fields['outcome']
    # verify compared when it gives the differences: a read that stopped
    # (no version, the queries refused) compared nothing.
    compared = 'differences' in result
    if module.check_mode:
        # What sync would send: what differs, what could not be read, and
        # what an early mixer cannot report.
        outcome['changed'] = compared and bool(differences or not_read or unreported)
    else:
        outcome['changed'] = fields['changed']
    if not_read:
        module.warn('settings that could not be read: %s' % ', '.join(not_read))
    if unreported:
        module.warn('settings an early mixer cannot report, sent on every apply: %s' % ', '.join(unreported))
    if module._diff and differences:
        outcome['diff'] = diff_of(differences)

    failed = rc != 0 and not (module.check_mode and rc == DIFFERS and compared)
    if failed:
        module.fail_json(msg=fields['message'] or err.strip() or 'qvr1ctl exited %d' % rc, **outcome)
    # rc 1 of verify in check mode is a change: Ansible would take any rc
    # but 0 for a failure unless told.
    module.exit_json(failed=False, **outcome)


if __name__ == '__main__':
    main()
