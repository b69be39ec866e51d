#!/usr/bin/python3
"""Runs one Windows program under Wine on a virtual display of its own, in
the end-to-end tests' prefix, and exits with its status.

  on_display.py PROGRAM [ARGS...]     (paths in the WIZ_* variables)
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wizard_session import Session  # noqa: E402

with Session(os.environ["WIZ_WINE_ROOT"], os.environ["WIZ_ARCH"], sys.argv[1], os.getcwd()) as s:
    r = subprocess.run(s.wine_command(sys.argv[1], *sys.argv[2:]), env=s.env())
sys.exit(r.returncode)
