// The window's host keys for keeping what the reader sees and hears: a screenshot of the frame as shown,
// and a sound capture switched on and off. Files go to the reader's XDG pictures and music folders (a
// desktop launch's current folder is often / or read-only), or to the current folder when the reader
// chose it with ZEBROLUX_CAPTURES=here and may write there; named after the issue and numbered from 001
// on without replacing any file already there.
#pragma once
#include <functional>
#include <string>

namespace frontends::window {

// Where what is said about a capture goes besides stderr: the window shows it (failed: it was not saved).
void SetCaptureNotices(std::function<void(const std::string& text, bool failed)> show);

void SaveScreenshot();
void ToggleSoundCapture();
void StopSoundCapture();  // at the window's close

// The folder for a kind of capture ("PICTURES" or "MUSIC"): the current folder when chosen and
// writable, else the XDG user folder (from the environment, then user-dirs.dirs), else the home folder.
std::string CaptureFolder(const char* kind);

}  // namespace frontends::window
