#!/usr/bin/env python3
"""Writes the Windows Installer source (WiX, for Debian's wixl) of the
folder that scripts/windows stages: every file in it under the user's own
programs folder (%LOCALAPPDATA%\\Programs\\QVR1 Config), a Start menu entry,
.qvx files opened by the window, installed per user without administrator
rights. Uninstalling removes all of that again; the window's settings
(HKEY_CURRENT_USER\\Marlo Electronics Ltd\\QVR1 Config) are the user's and
stay.

Usage: installer.py FOLDER VERSION OUT.wxs
"""
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

# Never changes: Windows Installer knows one product's versions by it.
UPGRADE_CODE = "{6B0B5B57-2C54-4E57-9C2D-8E3C5A1F0D41}"
# Where the installer keeps the key paths of what it put in place; a key of
# its own, apart from the window's settings.
OWN_KEY = "Software\\Marlo Electronics Ltd\\QVR1 Config Installer"
PROG_ID = "QVR1Config.Configuration"


def guid(name):
    """The same component GUID for the same file in every build."""
    return "{" + str(uuid.uuid5(uuid.UUID(UPGRADE_CODE[1:-1]), name)).upper() + "}"


def ident(prefix, name):
    return prefix + "".join(c if c.isalnum() else "_" for c in name)


def main():
    folder, version, out = sys.argv[1:4]
    numbers = [int(part) for part in version.split(".")]
    msi_version = ".".join(str(n) for n in (numbers + [0, 0])[:3])
    lines = []
    components = []

    def source(path):
        # wixl takes the files' paths relative to the source it reads.
        return os.path.relpath(path, os.path.dirname(os.path.abspath(out)))

    def directory(path, depth):
        pad = "  " * depth
        for entry in sorted(os.listdir(path)):
            full = os.path.join(path, entry)
            relative = os.path.relpath(full, folder).replace(os.sep, "/")
            if os.path.isdir(full):
                lines.append(f"{pad}<Directory Id={quoteattr(ident('d_', relative))} Name={quoteattr(entry)}>")
                component = ident("c_", relative + "/")
                components.append(component)
                lines.append(f"{pad}  <Component Id={quoteattr(component)} Guid={quoteattr(guid(relative + '/'))}>")
                lines.append(f"{pad}    <RemoveFolder Id={quoteattr(ident('r_', relative))} On=\"uninstall\"/>")
                lines.append(f"{pad}    <RegistryValue Root=\"HKCU\" Key={quoteattr(OWN_KEY)} "
                             f"Name={quoteattr(relative + '/')} Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>")
                lines.append(f"{pad}  </Component>")
                directory(full, depth + 1)
                lines.append(f"{pad}</Directory>")
            else:
                component = ident("c_", relative)
                components.append(component)
                lines.append(f"{pad}<Component Id={quoteattr(component)} Guid={quoteattr(guid(relative))}>")
                lines.append(f"{pad}  <File Id={quoteattr(ident('f_', relative))} Name={quoteattr(entry)} "
                             f"Source={quoteattr(source(full))}/>")
                lines.append(f"{pad}  <RegistryValue Root=\"HKCU\" Key={quoteattr(OWN_KEY)} "
                             f"Name={quoteattr(relative)} Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>")
                lines.append(f"{pad}</Component>")

    directory(folder, 6)
    files = "\n".join(lines)
    refs = "\n".join(f"      <ComponentRef Id={quoteattr(c)}/>" for c in components)
    command = '"[INSTALLDIR]qvr1config.exe" "%1"'
    text = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="QVR1 Config {version}" Manufacturer="Marlo Electronics Ltd"
           Version="{msi_version}" UpgradeCode="{UPGRADE_CODE}" Language="2057" Codepage="1252">
    <Package Description="QVR-1 configuration utility {version}" Manufacturer="Marlo Electronics Ltd"
             InstallerVersion="500" Compressed="yes" InstallScope="perUser"/>
    <Media Id="1" Cabinet="qvr1config.cab" EmbedCab="yes"/>
    <MajorUpgrade DowngradeErrorMessage="A newer QVR1 Config is installed already."/>
    <Icon Id="qvr1config.ico" SourceFile={quoteattr(source(os.path.join(folder, "qvr1config.exe")))}/>
    <Property Id="ARPPRODUCTICON" Value="qvr1config.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserPrograms" Name="Programs">
          <Component Id="c_userprograms" Guid="{guid('userprograms')}">
            <RemoveFolder Id="r_userprograms" On="uninstall"/>
            <RegistryValue Root="HKCU" Key={quoteattr(OWN_KEY)} Name="Programs" Type="integer" Value="1"
                           KeyPath="yes"/>
          </Component>
          <Directory Id="INSTALLDIR" Name="QVR1 Config">
            <Component Id="c_installdir" Guid="{guid('installdir')}">
              <RemoveFolder Id="r_installdir" On="uninstall"/>
              <RegistryValue Root="HKCU" Key={quoteattr(OWN_KEY)} Name="InstallDir" Type="string"
                             Value="[INSTALLDIR]" KeyPath="yes"/>
            </Component>
            <Component Id="c_association" Guid="{guid('association')}">
              <RegistryValue Root="HKCU" Key="Software\\Classes\\.qvx" Type="string" Value="{PROG_ID}"/>
              <RegistryValue Root="HKCU" Key="Software\\Classes\\{PROG_ID}" Type="string"
                             Value="QVR-1 configuration"/>
              <RegistryValue Root="HKCU" Key="Software\\Classes\\{PROG_ID}\\DefaultIcon" Type="string"
                             Value="[INSTALLDIR]qvr1config.exe,0"/>
              <RegistryValue Root="HKCU" Key="Software\\Classes\\{PROG_ID}\\shell\\open\\command" Type="string"
                             Value={quoteattr(command)}/>
              <RegistryValue Root="HKCU" Key={quoteattr(OWN_KEY)} Name="Association" Type="integer" Value="1"
                             KeyPath="yes"/>
            </Component>
{files}
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="c_startmenu" Guid="{guid('startmenu')}">
          <Shortcut Id="s_startmenu" Name="QVR1 Config" Description="QVR-1 configuration utility"
                    Target="[INSTALLDIR]qvr1config.exe" WorkingDirectory="INSTALLDIR"/>
          <RegistryValue Root="HKCU" Key={quoteattr(OWN_KEY)} Name="StartMenu" Type="integer" Value="1"
                         KeyPath="yes"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="Complete" Title="QVR1 Config" Level="1">
      <ComponentRef Id="c_userprograms"/>
      <ComponentRef Id="c_installdir"/>
      <ComponentRef Id="c_association"/>
      <ComponentRef Id="c_startmenu"/>
{refs}
    </Feature>
  </Product>
</Wix>
"""
    with open(out, "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    main()
