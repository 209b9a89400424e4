#!/usr/bin/env python3
"""Generated user profiles for timing kvscan --all-users under Wine: 20 profiles of
300 entries (280 Run values, 20 startup-folder files), each with a hive file in
Wine's own saved format, and .reg files that add them to ProfileList and remove them.

Usage: bench/kvscan_profiles.py FOLDER
  wine regedit /S 'Z:\\FOLDER\\profiles.reg'; time wine kvscan.exe --all-users >/dev/null
  wine regedit /S 'Z:\\FOLDER\\remove.reg'
"""
import os, sys
root = sys.argv[1]  # host folder for the profiles
os.makedirs(root, exist_ok=True)
for u in range(20):
    prof = os.path.join(root, "user%02d" % u)
    start = os.path.join(prof, "Startup")
    os.makedirs(start, exist_ok=True)
    winprof = "Z:" + prof.replace("/", "\\")
    lines = ["WINE REGISTRY Version 2", ";; All keys relative to \\\\User\\\\S-1-5-21-9-9-9-%d" % (2000 + u), "#arch=win64", ""]
    lines.append("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1700000000")
    for i in range(280):
        lines.append('"Tool%03d"="C:\\\\Program Files\\\\Vendor%03d\\\\tool.exe /background"' % (i, i))
    lines.append("")
    lines.append("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000")
    lines.append('"Startup"="%s"' % (winprof + "\\Startup").replace("\\", "\\\\"))
    lines.append("")
    open(os.path.join(prof, "NTUSER.DAT"), "w", newline="\n").write("\n".join(lines) + "\n")
    for i in range(20):
        open(os.path.join(start, "item%02d.bat" % i), "w").write("@echo %d\r\n" % i)
reg = ["Windows Registry Editor Version 5.00", ""]
for u in range(20):
    prof = "Z:" + os.path.join(root, "user%02d" % u).replace("/", "\\")
    reg.append("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-9-9-9-%d]" % (2000 + u))
    reg.append('"ProfileImagePath"="%s"' % prof.replace("\\", "\\\\"))
    reg.append("")
open(os.path.join(root, "profiles.reg"), "wb").write(("\ufeff" + "\r\n".join(reg) + "\r\n").encode("utf-16-le"))
rm = ["Windows Registry Editor Version 5.00", ""]
for u in range(20):
    rm.append("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-9-9-9-%d]" % (2000 + u))
open(os.path.join(root, "remove.reg"), "wb").write(("\ufeff" + "\r\n".join(rm) + "\r\n").encode("utf-16-le"))
