#!/usr/bin/python3
"""pyftpdlib as `python3 -m pyftpdlib -w -D` runs it, with the quirks of
other servers: LIST lines in another form, NLST, SIZE, SITE CHMOD or hidden
names refused, a umask that keeps new files private. Logs like the module does, so TFtpServer reads it the same way."""

import argparse
import logging
import os
import stat
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def list_line(form, name, st):
    is_dir = stat.S_ISDIR(st.st_mode)
    mode = stat.filemode(st.st_mode)
    mtime = time.localtime(st.st_mtime)
    if form == "japanese":
        # ls -l under a Japanese locale
        when = "%2d月 %2d %s" % (mtime.tm_mon, mtime.tm_mday, time.strftime("%H:%M", mtime))
        return "%s 1 owner group %8d %s %s" % (mode, st.st_size, when, name)
    if form == "iso":
        # ls -l --time-style=long-iso
        when = time.strftime("%Y-%m-%d %H:%M", mtime)
        return "%s 1 owner group %8d %s %s" % (mode, st.st_size, when, name)
    if form == "mlsd":
        kind = "dir" if is_dir else "file"
        when = time.strftime("%Y%m%d%H%M%S", time.gmtime(st.st_mtime))
        return "type=%s;size=%d;modify=%s; %s" % (kind, st.st_size, when, name)
    if form == "bare":
        return name
    raise ValueError(form)


def make_filesystem(form, hide_dot_names):
    class QuirkFS(AbstractedFS):
        def listdir(self, path):
            names = AbstractedFS.listdir(self, path)
            # As vsftpd and pure-ftpd: hidden names only for "LIST -a".
            if hide_dot_names and not getattr(self.cmd_channel, "list_all", False):
                names = [name for name in names if not name.startswith(".")]
            return names

        def format_list(self, basedir, listing, ignore_err=True):
            if form == "unix":
                yield from AbstractedFS.format_list(self, basedir, listing, ignore_err)
                return
            if form == "japanese":
                yield ("合計 %d\r\n" % len(listing)).encode("utf8")
            for name in listing:
                try:
                    st = self.lstat(os.path.join(basedir, name))
                except OSError:
                    continue
                yield (list_line(form, name, st) + "\r\n").encode("utf8")

    return QuirkFS


def make_handler(options):
    refuse_nlst, refuse_size = options.refuse_nlst, options.refuse_size

    class QuirkHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            self.list_all = cmd == "LIST" and arg.strip().lower() in ("-a", "-al", "-la")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            # As pure-ftpd -x, proftpd's PathDenyFilter or vsftpd's deny_file.
            if options.refuse_hidden_names and os.path.basename(file).startswith("."):
                self.respond("553 Prohibited file name.")
                return None
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_SITE_CHMOD(self, path, mode):
            if options.refuse_chmod:
                self.respond("550 Permission denied.")
                return None
            return FTPHandler.ftp_SITE_CHMOD(self, path, mode)

        def ftp_NLST(self, path):
            if refuse_nlst:
                self.respond("502 Command not implemented.")
                return None
            return FTPHandler.ftp_NLST(self, path)

        def ftp_SIZE(self, path):
            if refuse_size:
                self.respond("502 Command not implemented.")
                return None
            return FTPHandler.ftp_SIZE(self, path)

    return QuirkHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-i", "--interface", default="127.0.0.1")
    parser.add_argument("-p", "--port", type=int, required=True)
    parser.add_argument("-d", "--directory", required=True)
    parser.add_argument("-u", "--username", required=True)
    parser.add_argument("-P", "--password", required=True)
    parser.add_argument("--listing", default="unix", choices=["unix", "japanese", "iso", "mlsd", "bare"])
    parser.add_argument("--refuse-nlst", action="store_true")
    parser.add_argument("--refuse-size", action="store_true")
    parser.add_argument("--refuse-hidden-names", action="store_true")
    parser.add_argument("--refuse-chmod", action="store_true")
    parser.add_argument("--hide-dot-names", action="store_true")
    parser.add_argument("--umask", default="")
    options = parser.parse_args()
    if options.umask:
        os.umask(int(options.umask, 8))

    config_logging(level=logging.DEBUG)
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.username, options.password, options.directory, perm="elradfmwMT")
    handler = make_handler(options)
    handler.authorizer = authorizer
    handler.abstracted_fs = make_filesystem(options.listing, options.hide_dot_names)
    server = FTPServer((options.interface, options.port), handler)
    try:
        server.serve_forever()
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
