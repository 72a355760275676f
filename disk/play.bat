@echo off
rem The start script of the Vornhold Reach disk on Windows: it shows the launcher and
rem acts on what the launcher answers. A publisher copies this script beside the
rem disk description and puts its own game where the stand-in below is; "make disk
rem SYSTEM=windows" ships it as PLAY.BAT. Any arguments go on to the launcher
rem (/NOMOUSE, /VER).
setlocal
rem >>> the launcher: "make disk" ships these lines as its own, which run the
rem vrshell.exe beside the script and no other. No path is echoed inside the block,
rem where a ) in it would end the block.
set "here=%~dp0"
set "shell=%here%..\build\windows\vrshell.exe"
if not exist "%shell%" (
    echo play.bat: ..\build\windows\vrshell.exe is missing; build it with "make windows" first. 1>&2
    exit /b 127
)
rem <<< the launcher

rem The launcher finds INSTRUCT.TXT in the current folder, as on the disk; the
rem folder the script was started from comes back as the script ends (setlocal).
cd /d "%here%"
"%shell%" %*

rem IF ERRORLEVEL n holds for n and every code above it, so the codes are tested
rem from the highest down.
if errorlevel 255 goto interrupted
if errorlevel 254 goto failure
if errorlevel 2 goto item
if errorlevel 1 goto run
exit /b 0

:run
rem Stand-in for the game itself.
echo The game would start now.
exit /b 0

:item
set /a item=%errorlevel% - 1
echo play.bat: the launcher chose instruction item %item%; this disk has nothing to run for it.
exit /b 0

:failure
echo play.bat: the launcher stopped on an internal failure (exit code 254). 1>&2
exit /b 254

:interrupted
echo play.bat: the launcher was interrupted (exit code 255). 1>&2
exit /b 255
