#!/usr/bin/env python3
"""The Ansible module qvr1 on a fleet: ansible-playbook with a local
connection against eight qvr1sim --tcp on loopback ports (each picks a
free one), four holding the file's zone 1 and four other settings, and one
mixer that refuses. Check mode reports exactly the four changed and writes
nothing; an apply leaves all eight holding the file; a second apply changes
nothing; the refusing mixer fails its host only; `fast: true` reaches
qvr1ctl as --fast. A mixer that cannot be compared fails check mode; an
early mixer is a change in check mode and in every apply.

Usage: ctl_ansible.py QVR1CTL QVR1SIM MODULE_DIR DATA_DIR
With --bench instead of checks: prints the wall time of eight mixers and of
one alone through the playbook with `fast: true`, each simulator sending at
the line's speed (--baud --delay 5), and their ratio. --mixers N --forks F
runs N mixers at -f F instead of eight.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

bench = '--bench' in sys.argv
args = [a for a in sys.argv[1:] if a != '--bench']
FLEET, FORKS = 8, 8
for option in ('--mixers', '--forks'):
    if option in args:
        at = args.index(option)
        value = int(args[at + 1])
        del args[at:at + 2]
        if option == '--mixers':
            FLEET = value
        else:
            FORKS = value
CTL, SIM, MODULES, DATA = args[:4]
SAMPLE = os.path.join(DATA, 'sample.qvx')
failures = []


class Simulator:
    """qvr1sim --tcp 0 --trace: its address is the first line it prints, what
    arrives goes to its trace file."""

    def __init__(self, folder, name, *options):
        self.trace_path = os.path.join(folder, name + '.trace')
        self.trace = open(self.trace_path, 'wb')
        self.process = subprocess.Popen([SIM, '--tcp', '0', '--trace', *options], stdout=subprocess.PIPE,
                                        stderr=self.trace, stdin=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def frames(self):
        """The bodies of every command that arrived so far."""
        received = b''
        with open(self.trace_path, 'rb') as trace:
            for line in trace:
                parts = line.rstrip(b'\n').split(b' ', 3)
                if len(parts) == 4 and parts[0] == b'rx':
                    received += parts[3]
        return re.findall(rb'<([^<>]*)/>', received)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.trace.close()


def check(what, condition, detail=''):
    if condition:
        print('PASS ' + what)
    else:
        failures.append(what)
        print('FAIL %s %s' % (what, detail), file=sys.stderr)


ONLY_FORMS = ['zone 1', 'zone1', 'zone  1']

PLAYBOOK = '''
- name: QVR-1 mixers
  hosts: all
  gather_facts: false
  tasks:
    - name: Bring the mixer to the file
      qvr1:
        port: "{{ qvr1_port }}"
        src: "{{ qvr1_src }}"
        only: "{{ qvr1_only }}"
        fast: "{{ qvr1_fast | default(false) | bool }}"
        qvr1ctl: "{{ qvr1ctl }}"
      register: qvr1_result
      ignore_errors: true
    - name: Keep what the module returned
      ansible.builtin.copy:
        content: "{{ qvr1_result | to_json }}"
        dest: "{{ results }}/{{ inventory_hostname }}.json"
        mode: "0600"
      check_mode: false
'''


def play(folder, mixers, run, *options, fast=False, forks=8):
    """Runs the playbook on `mixers` (name -> Simulator), with `fast: true`
    when `fast`; each host's result, and the playbook's exit status."""
    results = os.path.join(folder, run)
    os.makedirs(results)
    inventory = os.path.join(folder, run + '.ini')
    with open(inventory, 'w') as file:
        file.write('[mixers]\n')
        # Zone 1 in each of the forms --only takes.
        for n, (name, sim) in enumerate(mixers.items()):
            file.write('%s qvr1_port=%s qvr1_only="%s"\n' % (name, sim.address, ONLY_FORMS[n % len(ONLY_FORMS)]))
        file.write('\n[mixers:vars]\nansible_connection=local\nansible_python_interpreter=%s\n'
                   'qvr1_src=%s\nqvr1ctl=%s\nresults=%s\nqvr1_fast=%s\n'
                   % (sys.executable, SAMPLE, CTL, results, 'true' if fast else 'false'))
    playbook = os.path.join(folder, 'site.yml')
    with open(playbook, 'w') as file:
        file.write(PLAYBOOK)
    home = os.path.join(folder, 'ansible')
    env = dict(os.environ,
               ANSIBLE_LIBRARY=MODULES, ANSIBLE_HOME=home, ANSIBLE_LOCAL_TEMP=os.path.join(home, 'tmp'),
               ANSIBLE_REMOTE_TEMP=os.path.join(home, 'remote'), ANSIBLE_NOCOLOR='1',
               ANSIBLE_RETRY_FILES_ENABLED='0', ANSIBLE_HOST_KEY_CHECKING='0',
               ANSIBLE_CONFIG=os.path.join(folder, 'none.cfg'),
               XDG_DATA_HOME=os.path.join(folder, 'data'), XDG_CONFIG_HOME=os.path.join(folder, 'config'))
    done = subprocess.run(['ansible-playbook', '-i', inventory, '-f', str(forks), playbook, *options],
                          capture_output=True, text=True, env=env, timeout=600, stdin=subprocess.DEVNULL)
    found = {}
    for name in mixers:
        path = os.path.join(results, name + '.json')
        if os.path.exists(path):
            with open(path) as file:
                found[name] = json.load(file)
    if len(found) != len(mixers):
        print(done.stdout, done.stderr, file=sys.stderr)
    return found, done


def all_hold_the_file(folder, sims):
    """Whether every mixer holds the file's zone 1, by qvr1ctl verify: all
    asked at once, as the playbook asks them."""
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, 'verify-data'))
    running = [subprocess.Popen([CTL, 'verify', SAMPLE, '--port', sim.address, '--only', 'zone', '1', '--quiet'],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env)
               for sim in sims]
    return all(verify.wait(timeout=120) == 0 for verify in running)


def gaps_ms(sim):
    """The times between one command's arrival and the next's, in ms."""
    starts = []
    with open(sim.trace_path, 'rb') as trace:
        for line in trace:
            parts = line.split(b' ', 3)
            if len(parts) == 4 and parts[0] == b'rx' and parts[3].startswith(b'<'):
                starts.append(int(parts[1]))
    return [b - a for a, b in zip(starts, starts[1:])]


def run_bench(folder):
    """One mixer, then the fleet, each differing in zone 1, on fast lines."""
    times = {}
    for count in (1, FLEET):
        sims = {'mixer%d' % n: Simulator(folder, 'b%d-%d' % (count, n), '--baud', '--delay', '5')
                for n in range(count)}
        try:
            start = time.monotonic()
            found, done = play(folder, sims, 'bench%d' % count, fast=True, forks=FORKS)
            times[count] = time.monotonic() - start
            if done.returncode != 0 or not all(r.get('changed') and not r.get('failed') for r in found.values()):
                print(done.stdout, done.stderr, file=sys.stderr)
                sys.exit(1)
        finally:
            for sim in sims.values():
                sim.stop()
    print('fleet, fast: true, qvr1sim --baud --delay 5, -f %d' % FORKS)
    print('  floor (one mixer alone): %.1f s' % times[1])
    print('  measured (%d mixers): %.1f s' % (FLEET, times[FLEET]))
    print('  ratio: %.2f (target at most 1.3 for 8 at -f 8)' % (times[FLEET] / times[1]))


def main():
    with tempfile.TemporaryDirectory() as folder:
        if bench:
            run_bench(folder)
            return 0
        sims = {}
        try:
            for n in range(8):
                holding = n % 2 == 0
                sims['mixer%d' % n] = Simulator(folder, 'mixer%d' % n, *(['--load', SAMPLE] if holding else []))
            differing = {name for n, name in enumerate(sims) if n % 2 == 1}
            check('the simulators listen on loopback',
                  all(s.address.startswith('tcp://127.0.0.1:') for s in sims.values()))

            found, done = play(folder, sims, 'check', '--check', '--diff')
            check('check mode ran on every mixer', len(found) == 8 and done.returncode == 0, done.stdout)
            changed = {name for name, r in found.items() if r.get('changed')}
            check('check mode reports exactly the four that differ as changed', changed == differing, changed)
            check('check mode fails no host', not any(r.get('failed') for r in found.values()),
                  [r for r in found.values() if r.get('failed')])
            check('check mode gives the differences by key',
                  all(any(d['key'] == 'zone1.level' and d['file'] == '-20 dB' for d in found[name]['differences'])
                      for name in differing))
            check('check mode shows before and after', 'zone1.level: -20 dB' in done.stdout, done.stdout[-2000:])
            writes = [(name, body) for name, sim in sims.items() for body in sim.frames()
                      if not body.endswith(b'Q')]
            check('check mode sends queries only', not writes and all(sim.frames() for sim in sims.values()), writes)

            found, done = play(folder, sims, 'apply')
            changed = {name for name, r in found.items() if r.get('changed')}
            check('an apply changes the four that differ', changed == differing and done.returncode == 0,
                  [changed] + [r.get('msg') for r in found.values() if r.get('failed')])
            check('after the apply all eight hold the file', all_hold_the_file(folder, sims.values()))

            # On a fast line: the same answer. A read on the described line
            # never has two commands closer than its 200 ms (the wait and
            # the whole read), so a closer pair shows --fast reached qvr1ctl.
            marks = {name: len(gaps_ms(sim)) for name, sim in sims.items()}
            found, done = play(folder, sims, 'again', fast=True)
            check('a second apply, fast, changes nothing',
                  len(found) == 8 and not any(r.get('changed') or r.get('failed') for r in found.values()),
                  found)
            check('fast: true reads on a fast line',
                  all(min(gaps_ms(sim)[marks[name]:], default=200) < 190 for name, sim in sims.items()),
                  {name: sorted(gaps_ms(sim)[marks[name]:])[:3] for name, sim in sims.items()})

            sims['refusing'] = Simulator(folder, 'refusing', '--refuse', 'Z1.MU,L')
            found, done = play(folder, sims, 'refused')
            failed = {name for name, r in found.items() if r.get('failed')}
            check('a refusing mixer fails its host only', failed == {'refusing'}, failed)
            check('the failed host says what qvr1ctl said',
                  'refused' in found.get('refusing', {}).get('msg', '') and found['refusing'].get('rc') == 1,
                  found.get('refusing'))
            for sim in sims.values():
                sim.stop()
            sims = {}

            # A mixer that cannot be compared fails check mode; an early one,
            # whose names cannot be read, is a change in check mode and in
            # every apply alike.
            sims['versionless'] = Simulator(folder, 'versionless', '--refuse', 'SY,VQ')
            sims['early'] = Simulator(folder, 'early', '--version', '1.04', '--load', SAMPLE)
            found, done = play(folder, sims, 'odd-check', '--check')
            versionless = found.get('versionless', {})
            check('check mode fails a mixer that cannot be compared',
                  versionless.get('failed') and 'SY,VQ' in versionless.get('msg', ''), versionless)
            early = found.get('early', {})
            check('check mode reports an early mixer changed, naming what it cannot report',
                  early.get('changed') and not early.get('failed') and 'zone1.name' in early.get('unreported', []),
                  early)
            for run in ('odd-apply', 'odd-again'):
                found, done = play(folder, {'early': sims['early']}, run)
                early = found.get('early', {})
                check('%s of an early mixer reports the change check mode did' % run,
                      early.get('changed') and not early.get('failed')
                      and 'zone1.name' in early.get('unreported', []), early)
        finally:
            for sim in sims.values():
                sim.stop()
    print('%d failed' % len(failures) if failures else 'all passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
