#!/bin/bash
# Starts or stops a Wine session for tests: a fresh prefix inside DIR (a copy of a finished one
# kept beside DIR in wine-templates/), a persistent wineserver, Wine's background services and an
# Xvfb display. Stopping removes the prefix.
# Usage: wine-session.sh start DIR [win64|win32 [LOCALE]] | stop DIR
# The prefix is a 64-bit Windows by default, or a 32-bit one; LOCALE (for example ja_JP.UTF-8,
# which must be generated on the host) sets the programs' ANSI code page.
#
# Also measured about Wine 8 and relied on by the tests:
# - WINEDLLOVERRIDES reaches a program only from the environment Wine itself was started with:
#   a Windows program that sets it cannot pass it on, so CTest sets it per test.
# - CreateSymbolicLinkW succeeds and makes nothing; a host symlink (made with the host's ln,
#   which a Windows program can start by its Z: path) is what stands for a link. Wine resolves
#   such a link when a file is opened: deleting or renaming through it acts on its target.
# - CreateProcess of a host program gives no process handle and, as its thread's, a value that is
#   no handle of the caller (a stack address in a small probe). Closing it closed whichever of the
#   caller's handles had that value then: a test's time-limit event went, and the test never
#   ended. The tests start host programs through ntdll's __wine_unix_spawnvp instead, which can
#   also wait for the program's end.
# - A rename through a handle (FileRenameInfo) takes a bare name relative to the working
#   directory, where Windows takes it in the file's own folder: the program names the target by
#   its full native path (\??\C:\...), which both take alike.
# - Replacing a file that another handle has open, even one that reads only attributes, fails
#   with access denied by a handle rename as by MoveFileEx, as on Windows.
# - A prefix made with WINEARCH=win32 is a 32-bit Windows: no WOW64, one registry view.
# - The ANSI code page follows the host locale that each Windows program is started with
#   (LANG=ja_JP.UTF-8 gives 932), provided the host has that locale generated; else it is 1252.
#   The language of the user interface follows the same locale, not LC_MESSAGES or LANGUAGE:
#   under ru_RU.UTF-8 a box's OK button reads "ОК" in Cyrillic. A session left to the host's
#   LANG would test whatever the host is set to, so every session names its locale (C.UTF-8 for
#   an English Windows with code page 1252).
# - FILE_FLAG_OPEN_REPARSE_POINT does not keep a host symlink from being followed, and the handle
#   shows no reparse point: it is the target's, with the target's identity and final path. The
#   program tells such a link by the folder its final path lies in; the tests make a link show
#   as Windows shows it (tests/support/windows_rules.cpp).
# - GetFinalPathNameByHandleW of a folder whose name ends in a space drops the space; that of a
#   file in it keeps it. Comparing such spellings refused real folders, so the program compares
#   the folders' identities instead.
# - An open that asks only for attribute access is not kept out by another handle's exclusive
#   open, and does not keep one out, as on Windows.
# - OpenFileById finds a file only in the folder whose handle it is given, where Windows looks
#   over the whole volume; the tests give it the names to look at (tests/support/windows_rules.cpp).
# - A handle keeps the name it was opened by: once another handle renames the file, the first
#   one's GetFileInformationByHandle gives volume serial number 0 (the volume is looked up by the
#   old name), while its file index stays. A handle's own rename keeps it right.
# - Every tmpfs reports volume serial number 0: an identity is unique only within a folder's own
#   file system, which is why the program opens by identity only through a handle on the folder.
# - A host FIFO under a file's name opens at once and is FILE_TYPE_PIPE; the first read waits for
#   a writer. GetFileAttributesW fails on it, while FindFirstFileW lists it as a file.
# - A rename or delete through a handle acts on the host name that the handle remembers, so a host
#   program that ignores share modes can swap a held file under its name.
# - A window station made with CreateWindowStationW is not visible (WSF_VISIBLE clear); the
#   default one is, and every program runs in session 1. ReportEventW writes no log: it only
#   traces its strings, so the tests record events through a build of the program that hooks it.
# - Run as root, a rename replaces a read-only file; Windows refuses it with access denied.
#   The tests that need Windows' rule make this process's renames keep it
#   (tests/support/windows_rules.cpp).
# - A rename through a handle relative to a folder's handle (FileRenameInfo with RootDirectory)
#   fails with no error code set, and the POSIX-semantics rename (FileRenameInfoEx) is refused
#   with ERROR_INVALID_PARAMETER, onto another name as onto a file's own: the rename names its
#   target by full path, and the folder is proven, not assumed, to be the one the run began in.
#   A plain rename over a file held open with delete sharing only is refused with access denied
#   too, so under Wine the old file is let go just before its last check; the tests play
#   Windows' rename over a held file (tests/support/windows_rules.cpp).
# - A host program may rename a folder that a Windows program holds open without delete sharing.
#   The held handle keeps its identity, and its final path keeps the old name, which now leads
#   wherever the name leads; a file made through the name lies where the name leads. A folder's
#   creation time moves when its host ctime does (a file made or removed in it).
# - A delete through a handle of a file whose folder was renamed since (and a link to another
#   folder put under the old name) deletes nothing: the file stays where it now is, and the other
#   folder's file of that name is left alone (measured 10 of 10 end to end).
# - A delete through a handle opened on a host link deletes what the link leads to, even with
#   FILE_FLAG_OPEN_REPARSE_POINT: a leftover link cannot be removed as a link from Windows code,
#   so the program leaves it.
# - Now and then (twice in about fifteen full runs) a program's box never came up: MessageBoxW
#   returned 0 at once and the program wrote its event instead. With Wine's err channel shown,
#   the cause: the desktop's explorer.exe, started for the box, failed at its start with "failed
#   to map the shared user data: c0000018" (the fixed page at 0x7ffe0000 was taken), so no window
#   could be made ("failed to start explorer c00000e5"). The desktop's explorer.exe ends when
#   the last program on it does (gone 5 s after one that made a window), so it is started anew
#   for many a test's box. What lies at that page differs from start to start only by the host's
#   address randomisation (an inference, not traced): every Wine process of a session runs
#   without it, so that each starts with the same layout.
# - Now and then (twice in about twenty full runs, then once in six) a message box shown by a
#   test program's own thread stayed visible without its caption, never set up, until the test's
#   time limit, which ends such a test with the windows it had. winedbg showed the box's thread
#   inside the default window procedure (DefDlgProcW, DefWindowProcW, win32u's NtUserMessageCall)
#   and the answering thread in host code it cannot walk; the desktop's explorer.exe was idle.
#   The cause, found by the host's stacks (gdb) of a stalled program, one in 936 runs of the
#   in-process box tests in twelve sessions side by side: a deadlock inside libX11 1.8.4 that
#   Wine 8.0 walks into when two threads of one process use its one X connection for the
#   screen. The answering thread read the box's icon off the screen: a BitBlt from the screen
#   DC, an XGetImage that Wine's X11 driver makes holding the connection's lock (XLockDisplay, in
#   X11DRV_expect_error), waiting for its reply. The box's thread, setting its cursor in the
#   default window procedure (NtUserSetCursor, then XcursorLibraryLoadCursor and XQueryExtension),
#   was the thread reading the connection and got an X error there; libX11's _XError then waits
#   for the lock the other thread holds, while that thread waits for the reply that only the
#   first would read. The tests now draw the icon of a box of their own process from its handle
#   (STM_GETICON, DrawIconEx into memory), with no X request; a box of another process, on its
#   own connection, is still read off the screen. The stall is rare: one in about 3,700 runs of
#   those tests before the change (936, then 2,760 with none), none in 3,000 after it, too few
#   to show by counting; the change takes away one of the two threads the deadlock needs. One
#   earlier stall, when the answering thread did not yet touch a box without a caption, this
#   does not explain.
# - Now and then a test program dies of the host's SIGSEGV after gtest has printed its last line
#   and its verdict OK (CTest: "Exception: SegFault"), at about 0.5 s: once as
#   cp932:ProgramFolderOf.ADoubleByteLetterIsNeverTakenForASeparator (three times in six full
#   runs), once as ReportToUserTest.ABoxWhereSomebodyCanSeeItAnEventWhereNobodyCan (one of nine
#   fresh runs; 200 runs of it alone, eight side by side, never). A fault in the program's code
#   would be a Windows exception, which Wine reports and turns into an exit status; a host signal
#   comes from Wine's own code as the process ends. Caught twice with a core dump, in about
#   15,000 runs of cp932 ProgramFolderOf.* and ReportToUser* in twelve sessions side by side:
#   the main thread in NtTerminateProcess, ending the process; the only other thread just
#   starting, in libc's start_thread and ntdll's, waiting for the reply to its first server call,
#   when the signal that ends it came. In Wine's handler of that signal pthread_sigmask faulted,
#   and the handler of the fault died in NtCurrentTeb (pthread_getspecific), with %gs at 0: a
#   thread whose set-up the process's end overtook. The second core named it: its
#   stack held the entry GoogleTest's ThreadLocalRegistryImpl::WatcherThreadFunc. GoogleTest
#   starts that thread, without waiting for it, the first time a thread uses one of its
#   thread-local values (a SCOPED_TRACE), which in a short program comes a few milliseconds
#   before its end. Every test program now starts that watcher when it starts and waits until
#   the loader runs it (tests/support/gtest_watcher.cpp): no crash in 28,800 runs since, where
#   about four were to be expected.
# - FileIdInfo (the 128-bit identity) is answered, with the same volume serial (0 on tmpfs) and
#   the inode number as its index.
# - OpenInputDesktop gives the station's "Default" desktop, also to a program started on another
#   desktop of the visible station (CreateProcess with lpDesktop), whose own desktop keeps its
#   name; SwitchDesktop succeeds and changes nothing, so the lock screen cannot be played: the
#   unit tests give the program the desktops' names instead.
# - GetFileInformationByHandle and FileIdInfo each take about 1 ms (0.9 to 1.4 ms measured), as
#   both look the volume's serial number up anew; FileBasicInfo takes 2 microseconds. The
#   patch's identity checks make seven such calls, about 7 ms of fixed cost before the file is
#   read: on a cached 256 MiB file, read in 28 to 40 ms, that alone is 0.2 of the bench's
#   whole-run ratio. Windows answers them from the open handle (not measured here): the checks
#   stay as they are.
# - A directory listing (FileIdBothDirectoryInfo) gives a host symlink the file index of what it
#   leads to, and lists a host's names that differ only by case, or end in a dot or a space, each
#   as it is; the final path of such a file drops the trailing dot or space. A link to another
#   spelling of its own name is told by that: the asked name listed beside another spelling with
#   the same index.
# - A folder whose real path is longer than the host's limit (4,096 bytes), reached through host
#   links whose own targets are shorter: it opens, and files can be made and written in it, but
#   the final path and GetFileInformationByHandle of a handle there fail with ERROR_INVALID_HANDLE,
#   every rename there fails with it (MoveFileExW too), and a delete through a handle succeeds and
#   deletes nothing; DeleteFileW by name works. The program refuses such a folder before it
#   makes anything, told by the first of these failures.
# - Wine's cmd, as the deployment script of earlier releases met it (measured under code page
#   1251): after "call" and inside a loop's block, the "||" branch runs whatever the status was;
#   "for /f" over a program's output widens each byte to a character (Latin-1), while reg prints
#   through the OEM code page; a lone "%" in the command line of "cmd /c" is dropped, where
#   Windows keeps it. The deployer is a program for that reason: it reads the registry and
#   compares the folder itself.
# - A folder made with a security descriptor keeps none: Wine maps the descriptor onto the
#   folder's file mode (SYSTEM and Administrators full control, Users read and run give 0750)
#   and reads the mode back as an access list (0750: the owner's entry alone; a folder made
#   without one, 0755, also allows Everyone to read; 0777 allows Everyone to write). Reading it
#   back needs a handle with READ_CONTROL, as on Windows.
# - CreateProcessW of a file that is no program fails at once (ERROR_BAD_EXE_FORMAT); a program
#   whose manifest asks for administrator rights starts without a prompt, as Wine's user is one.
# - A rename through a handle onto a host symlink replaces the link itself, as on Windows: the
#   file it led to keeps its bytes and mode. Onto a hard link, it replaces that one name.
#   A running program's file cannot be replaced (access denied), as on Windows.
# - ReportEventW traces an error event's strings on the err channel, which the tests' default
#   WINEDEBUG shows: the lines "err:eventlog:ReportEventW" in a test's output are events.
# - Each query that tells a file's volume costs a call to the mount manager in another process
#   (Wine 8.0, measured 200 times on one handle): GetFileInformationByHandle 0.72 ms, FileIdInfo
#   0.60 ms, where FileBasicInfo, FileStandardInfo and FileAttributeTagInfo take 1 to 2 us, a
#   final path 0.07 ms and an open and close 0.14 ms. The checks take each identity only where it
#   decides, and a file's own once through its handle. A file's index alone
#   (NtQueryInformationFile, FileInternalInformation) asks no volume: asked that way in place of
#   GetFileInformationByHandle, an untouched 1 KiB patch took 6.3 ms in place of 7.4 (medians).
# - FindFirstFileA, which the file-existence test must use, lists the folder: 0.26 ms a call,
#   where GetFileAttributesExA on the same name takes 0.005 ms (200 calls each).
# - A GUI program started right after a run of the setup program shows its box about 15 ms later
#   than one started after another no-op: the whole-run bench turns its order every round.
set -euo pipefail
# Every Wine process of a session runs without the host's address randomisation (setarch -R, which
# its children inherit): see the note on the shared user data above.
if [ "$(cat /proc/self/personality)" = 00000000 ]; then exec setarch "$(uname -m)" -R "$0" "$@"; fi
action=${1:?start or stop}
dir=$(mkdir -p "${2:?session folder}" && cd "$2" && pwd)
arch=${3:-win64}
locale=${4:-}
prefix=$dir/prefix

quiet() { "$@" </dev/null >/dev/null 2>&1; }

stop() {
  if [ -f "$dir/env" ]; then
    # shellcheck disable=SC1091
    . "$dir/env"
    WINEPREFIX=$WINEPREFIX quiet wineserver -k || true
    WINEPREFIX=$WINEPREFIX quiet wineserver -w || true
    if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    rm -f "$dir/env"
  fi
  # The prefix is a copy of its template; KEEP_WINE_PREFIX=1 leaves it for a look after a run.
  if [ -z "${KEEP_WINE_PREFIX:-}" ]; then rm -rf "$prefix"; fi
}

# The Windows DLLs and programs that Wine copies into every prefix (about 1.2 GB of a 1.3 GB
# prefix), made links to the files they are copies of: Wine loads them through the link alike,
# and a prefix is then small enough to copy in a moment and to leave nothing big behind.
link_wine_copies() {
  # Each file of the prefix beside the one of Wine's of the same name and size, then compared.
  {
    find /usr/lib/*/wine/*-windows -maxdepth 1 -type f -printf 'wine\t%f:%s\t%p\n'
    find "$1/drive_c/windows" -type f -size +8k -printf 'copy\t%f:%s\t%p\n'
  } | awk -F'\t' '$1 == "wine" { wine[$2] = $3 } $1 == "copy" && ($2 in wine) { print $3 "\t" wine[$2] }' |
    while IFS=$'\t' read -r copy original; do
      if cmp -s "$copy" "$original"; then ln -sf "$original" "$copy"; fi
    done
}

# A finished prefix of this arch and locale, made once per Wine and per version of this script:
# wineboot takes 20 to 35 s, a copy of the finished prefix well under one.
make_template() {
  local made=$1.making.$$
  rm -rf "$made"
  mkdir -p "$made"
  WINEPREFIX=$made quiet wineboot -i
  # Debian's Wine looks for its own fonts beside /usr/share/wine rather than in it, so without
  # this it has no Tahoma (the dialog font: the text is measured in one font and drawn in
  # another, and a box loses its last character) and no Marlett (a caption's close button
  # shows an "r"). C:\windows\Fonts is always searched.
  cp /usr/share/wine/fonts/*.ttf "$made/drive_c/windows/Fonts/" 2>/dev/null || true
  # Without a window manager a windowed process waits 2 s longer at exit unless Wine manages no windows.
  WINEPREFIX=$made quiet wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  # A crash must fail its test, not hang it on a dialog.
  WINEPREFIX=$made quiet wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  WINEPREFIX=$made quiet wineserver -k
  WINEPREFIX=$made quiet wineserver -w
  link_wine_copies "$made"
  mv "$made" "$1"
}

start() {
  stop
  rm -rf "$prefix"
  # Xvfb picks a free display itself and names it when it is ready: sessions started side by side
  # by CTest would otherwise find the same number free and share one display.
  # setsid keeps Xvfb out of the caller's process group, so nothing of it holds the caller's pipes.
  rm -f "$dir/display"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  local xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  local display
  display=$(tr -dc 0-9 <"$dir/display")
  [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] || { echo "wine-session: Xvfb did not start" >&2; exit 1; }
  cat >"$dir/env" <<ENV
WINEPREFIX='$prefix'
DISPLAY=':$display'
XVFB_PID=$xvfb_pid
SESSION_LOCALE='$locale'
ENV
  export WINEPREFIX=$prefix DISPLAY=":$display" WINEDEBUG=-all WINEARCH=$arch
  if [ -n "$locale" ]; then export LANG=$locale LC_ALL=$locale; fi
  local templates=${WINE_TEMPLATES:-$(dirname "$dir")/wine-templates}
  local key
  key=$({ wine --version; cat "$0"; } | sha256sum | cut -c1-16)
  local template=$templates/$arch-${locale:-default}-$key
  mkdir -p "$templates"
  (
    flock 9
    [ -d "$template" ] || make_template "$template"
  ) 9>"$template.lock"
  cp -a "$template" "$prefix"
  # Making a new prefix leaves two services.exe behind, the second started by the prefix's own
  # set-up. Whenever RpcSs has to be started anew (it ends when idle, so in any session left up
  # for a while), the request meets the wrong one and fails after its 10 s time-out
  # ("Failed to start RpcSs service"): every program that shows a box then takes 10 s longer,
  # so a test that took 0.3 s takes 10.3 s, and one with three runs 31 s. The template is made
  # and then stopped, so a session starts one services.exe only.
  quiet wineserver -p
  quiet wine cmd /c exit
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
