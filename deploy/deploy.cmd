@echo off
rem deploy.cmd TARGET-FOLDER: for deployment tools that run a package from a cache of their own
rem and remove it afterwards. Copies the engine's nine files and engine_setup.exe from the folder
rem this script lies in to TARGET-FOLDER (made when missing; files there are replaced), runs
rem engine_setup.exe from there, and exits 0 only when the registry then names TARGET-FOLDER.
rem Exit statuses (the README's table): 0 set up, 2 no full target path given, 3 copy failed,
rem 4 files still missing, 5 the program's error report, 6 the registry does not name the folder,
rem 7 the program could not be started.
rem
rem Every path is used in quotes only, and nothing is expanded twice: a folder may hold spaces,
rem "&", "(", ")", "^" or "!" and still mean itself.
setlocal EnableExtensions DisableDelayedExpansion
set "files=Bantam.dll Charset.cvb IDAPI32.cfg IDAPI32.dll IDBat32.dll IDPdx32.dll IDR20009.dll IDSQL32.dll Other.btl engine_setup.exe"

rem Only a full path: a relative one would be taken from the working directory, which a
rem deployment tool sets to its package cache.
set "given=%~1"
set "full="
if defined given if "%given:~1,2%"==":\" set "full=1"
if defined given if "%given:~0,2%"=="\\" set "full=1"
if not defined full (
  echo usage: deploy.cmd TARGET-FOLDER, a full path such as "C:\Program Files (x86)\App\Engine" 1>&2
  exit /b 2
)
set "source=%~dp0"
set "target=%~f1"
if "%target:~-1%"=="\" set "target=%target:~0,-1%"

if not exist "%target%\" mkdir "%target%" 2>nul
if not exist "%target%\" (
  echo deploy: cannot make the folder "%target%" 1>&2
  exit /b 3
)

rem Run from the target folder itself, there is nothing to copy (and a file cannot be copied onto itself).
set "failed="
if /i not "%source%"=="%target%\" for %%F in (%files%) do call :copy %%F
if defined failed (
  echo deploy: cannot copy %failed% to "%target%" 1>&2
  exit /b 3
)

set "missing="
for %%F in (%files%) do call :check %%F
if defined missing exit /b 4

rem start /wait, so that a person who is not yet elevated gets the administrator prompt; the
rem status it leaves is the program's own.
start "" /wait /d "%target%" "%target%\engine_setup.exe"
set "status=%errorlevel%"
if "%status%"=="1" exit /b 5
if not "%status%"=="0" (
  echo deploy: engine_setup.exe did not run to its end: status %status% 1>&2
  exit /b 7
)

rem The program's status is 0 after warnings too: the registry tells whether it did its work.
rem What reg prints reaches this script through the console's code page, and Wine's cmd reads
rem it back byte by byte as Latin-1: the folder is compared as xcopy prints it, which takes the
rem same way, so that a folder named in any letters compares as itself.
set "want="
for /f "delims=" %%L in ('xcopy /l /y "%target%\engine_setup.exe" "%target%\" 2^>nul') do (
  if not defined want set "want=%%L"
)
if defined want set "want=%want:~0,-16%"
call :holds "" DLLPATH
if errorlevel 1 exit /b 6
set "want=4.0"
call :holds "\Settings\Drivers\Paradox\Init" VERSION
if errorlevel 1 exit /b 6
set "want=TRUE"
call :holds "\Settings\Drivers\Paradox\Table Create" STRICTINTEGRTY
if errorlevel 1 exit /b 6
set "want=4.0"
call :holds "\Settings\System\Init" VERSION
if errorlevel 1 exit /b 6
exit /b 0

rem The steps below are subroutines of plain lines, and a status is tested by "if errorlevel":
rem Wine's cmd runs the "||" branch after a "call" and inside a loop's block whatever the
rem status, and goes on with a loop after an "exit /b" in it.

rem :copy FILE: FILE copied from the source to the target when the source has it; "failed"
rem names the first that could not be, and nothing is copied after it. The copy is cmd's own,
rem which starts no program; a read-only file in the way loses its attribute first, as copy
rem does not replace one.
:copy
if defined failed exit /b 0
if not exist "%source%%1" exit /b 0
set "attributes="
if exist "%target%\%1" for %%A in ("%target%\%1") do set "attributes=%%~aA"
if "%attributes:~1,1%"=="r" attrib -r "%target%\%1" >nul 2>&1
copy /y /b "%source%%1" "%target%\%1" >nul 2>&1
if errorlevel 1 set "failed=%1"
exit /b 0

rem :check FILE: "missing" set when the target lacks FILE.
:check
if exist "%target%\%1" exit /b 0
echo deploy: %1 is in neither "%source%" nor "%target%" 1>&2
set "missing=1"
exit /b 0

rem :holds SUBKEY NAME: whether the value NAME of the engine's key SUBKEY, in the 32-bit view,
rem is the text in "want", compared as Windows compares paths, without regard to case.
:holds
set "data="
for /f "tokens=1,2,*" %%a in ('reg query "HKLM\Software\Borland\Database Engine%~1" /v %2 /reg:32 2^>nul') do (
  if "%%b"=="REG_SZ" set "data=%%c"
)
if /i "%data%"=="%want%" exit /b 0
echo deploy: %2 of "HKLM\Software\Borland\Database Engine%~1" is not "%want%" 1>&2
exit /b 1
