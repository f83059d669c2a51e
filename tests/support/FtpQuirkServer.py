#!/usr/bin/python3
"""pyftpdlib as `python3 -m pyftpdlib -w -D` runs it, with the quirks of
other servers: LIST lines in another form or with made-up owners, NLST,
SIZE, MDTM, SITE CHMOD, "LIST -a" or hidden names refused, a umask that keeps new
files private, the file rights of a server that does not run as root (or
the server run as another user, as a real one is for its logged-in user), no
store through a link, another client's sweep of hidden files, listings
cut short without a word, names left out of every listing or only of their
folder's, and a link count made up for every line. Logs like the module does, so TFtpServer reads it
the same way."""

import argparse
import ctypes
import logging
import os
import signal
import stat
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def list_line(form, name, st, target=None):
    is_dir = stat.S_ISDIR(st.st_mode)
    mode = stat.filemode(st.st_mode)
    mtime = time.localtime(st.st_mtime)
    if form == "numeric":
        # Numeric ids and no count of names, as some servers print them.
        if time.time() - st.st_mtime > 180 * 24 * 60 * 60:
            when = "%s %2d  %d" % (MONTHS[mtime.tm_mon - 1], mtime.tm_mday, mtime.tm_year)
        else:
            when = "%s %2d %s" % (MONTHS[mtime.tm_mon - 1], mtime.tm_mday, time.strftime("%H:%M", mtime))
        shown = name if target is None else "%s -> %s" % (name, target)
        return "%s %d %d %8d %s %s" % (mode, st.st_uid, st.st_gid, st.st_size, when, shown)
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


class CountedLinks:
    """A file's status with a count of names of the test's choosing."""

    def __init__(self, st, links):
        self._st = st
        self.st_nlink = links

    def __getattr__(self, name):
        return getattr(self._st, name)


def make_filesystem(form, hide_dot_names, fake_owners, list_limit, hidden, hidden_from_folder, links):
    class QuirkFS(AbstractedFS):
        # As vsftpd's hide_ids or proftpd's DirFakeUser and DirFakeGroup.
        def get_user_by_uid(self, uid):
            return "ftp" if fake_owners else AbstractedFS.get_user_by_uid(self, uid)

        def get_group_by_gid(self, gid):
            return "ftp" if fake_owners else AbstractedFS.get_group_by_gid(self, gid)

        def listdir(self, path):
            names = AbstractedFS.listdir(self, path)
            # As vsftpd and pure-ftpd: hidden names only for "LIST -a".
            if hide_dot_names and not getattr(self.cmd_channel, "list_all", False):
                names = [name for name in names if not name.startswith(".")]
            # As pure-ftpd past its limit of entries: a folder's LIST or NLST
            # gives the first names in sorted order and says nothing of the
            # rest. A listing of one name does not come here.
            if list_limit and getattr(self.cmd_channel, "listing", False):
                names = sorted(names)[:list_limit]
            # As a server that leaves names out of a folder's listing, but
            # lists a name asked for alone.
            return [name for name in names if name not in hidden and name not in hidden_from_folder]

        def lstat(self, path):
            st = AbstractedFS.lstat(self, path)
            return CountedLinks(st, links) if links else st

        def format_list(self, basedir, listing, ignore_err=True):
            # As proftpd's HideFiles: not even a listing of the name shows it.
            listing = [name for name in listing if name not in hidden]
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
                path = os.path.join(basedir, name)
                target = os.readlink(path) if stat.S_ISLNK(st.st_mode) else None
                yield (list_line(form, name, st, target) + "\r\n").encode("utf8")

    return QuirkFS


def writable_as_user(st):
    """Whether a server running as this process's user, but without the
    rights of root, could open a file of that status for writing."""
    if st.st_uid == os.geteuid():
        return bool(st.st_mode & stat.S_IWUSR)
    if st.st_gid == os.getegid():
        return bool(st.st_mode & stat.S_IWGRP)
    return bool(st.st_mode & stat.S_IWOTH)


def make_handler(options):
    refuse_nlst, refuse_size, refuse_mdtm = options.refuse_nlst, options.refuse_size, options.refuse_mdtm
    limit_mdtm = options.limit_mdtm
    swept = []

    class QuirkHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            self.list_all = cmd == "LIST" and arg.strip().lower() in ("-a", "-al", "-la")
            self.listing = cmd in ("LIST", "NLST")
            if options.refuse_list_all and cmd == "LIST" and arg.strip().startswith("-"):
                self.logline("<- %s" % line)
                self.respond("501 Invalid LIST option.")
                return None
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            # As pure-ftpd -x, proftpd's PathDenyFilter or vsftpd's deny_file.
            if options.refuse_hidden_names and os.path.basename(file).startswith("."):
                self.respond("553 Prohibited file name.")
                return None
            try:
                st = os.lstat(file)
            except OSError:
                st = None
            # As pure-ftpd, which will not open a file through a link.
            if st and options.refuse_store_through_links and stat.S_ISLNK(st.st_mode):
                self.respond("553 Can't open that file: Too many levels of symbolic links")
                return None
            # As vsftpd running as the FTP user: another owner's file, or a
            # read-only one, cannot be opened for writing, though the folder
            # lets the user replace it.
            if st and options.writes_as_user and not writable_as_user(os.stat(file)):
                self.respond("553 Could not create file.")
                return None
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_SITE_CHMOD(self, path, mode):
            if options.refuse_chmod:
                self.respond("550 Permission denied.")
                return None
            # Another run's sweep removes the first hidden file between its
            # store and its mode.
            if options.sweep_before_chmod and not swept and os.path.basename(path).startswith("."):
                swept.append(path)
                os.remove(path)
            return FTPHandler.ftp_SITE_CHMOD(self, path, mode)

        # As a server that will not rename onto that name, even once the
        # file of that name is gone.
        def ftp_RNTO(self, path):
            if os.path.basename(path) in options.refuse_rename_to:
                self._rnfr = None
                self.respond("553 Rename denied.")
                return None
            return FTPHandler.ftp_RNTO(self, path)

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

        def ftp_MDTM(self, path):
            if refuse_mdtm:
                self.respond("502 Command not implemented.")
                return None
            # As proftpd with <Limit MDTM> DenyAll.
            if limit_mdtm:
                self.respond("550 Operation not permitted")
                return None
            return FTPHandler.ftp_MDTM(self, path)

    return QuirkHandler


def run_as(user):
    """Drops root's rights for those of user ("uid:gid"), as vsftpd,
    pure-ftpd and proftpd do for a logged-in user: the system then decides
    what it may write, chmod, rename and delete."""
    uid, gid = (int(part) for part in user.split(":"))
    os.setgroups([])
    os.setgid(gid)
    os.setuid(uid)
    # A change of user clears the signal that ends this server with the test
    # program: ask for it again.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() == 1:
        sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-i", "--interface", default="127.0.0.1")
    parser.add_argument("-p", "--port", type=int, required=True)
    parser.add_argument("-d", "--directory", required=True)
    parser.add_argument("-u", "--username", required=True)
    parser.add_argument("-P", "--password", required=True)
    parser.add_argument("--listing", default="unix", choices=["unix", "japanese", "iso", "mlsd", "bare", "numeric"])
    parser.add_argument("--refuse-nlst", action="store_true")
    parser.add_argument("--refuse-size", action="store_true")
    parser.add_argument("--refuse-mdtm", action="store_true")
    parser.add_argument("--limit-mdtm", action="store_true")
    parser.add_argument("--hide", action="append", default=[])
    parser.add_argument("--hide-from-folder", action="append", default=[])
    parser.add_argument("--links", type=int, default=0)
    parser.add_argument("--refuse-hidden-names", action="store_true")
    parser.add_argument("--refuse-chmod", action="store_true")
    parser.add_argument("--refuse-rename-to", action="append", default=[])
    parser.add_argument("--hide-dot-names", action="store_true")
    parser.add_argument("--refuse-list-all", action="store_true")
    parser.add_argument("--fake-owners", action="store_true")
    parser.add_argument("--writes-as-user", action="store_true")
    parser.add_argument("--refuse-store-through-links", action="store_true")
    parser.add_argument("--sweep-before-chmod", action="store_true")
    parser.add_argument("--umask", default="")
    parser.add_argument("--as-user", default="")
    parser.add_argument("--list-limit", type=int, default=0)
    options = parser.parse_args()
    options.directory = os.path.abspath(options.directory)
    if options.as_user:
        run_as(options.as_user)
    # pyftpdlib goes back into the process's folder after every CWD: it must
    # be one the server's user may enter, which the test's own may not be.
    os.chdir(options.directory)
    if options.umask:
        os.umask(int(options.umask, 8))

    config_logging(level=logging.DEBUG)
    authorizer = DummyAuthorizer()
    authorizer.add_user(options.username, options.password, options.directory, perm="elradfmwMT")
    handler = make_handler(options)
    handler.authorizer = authorizer
    handler.abstracted_fs = make_filesystem(options.listing, options.hide_dot_names, options.fake_owners,
                                            options.list_limit, set(options.hide),
                                            set(options.hide_from_folder), options.links)
    server = FTPServer((options.interface, options.port), handler)
    try:
        server.serve_forever()
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
