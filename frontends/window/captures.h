// The window's host keys for keeping what the reader sees and hears: a screenshot of the frame as shown,
// and a sound capture switched on and off. Files go to the current folder, named after the issue and
// numbered from 001 on without replacing any file already there.
#pragma once

namespace frontends::window {

void SaveScreenshot();
void ToggleSoundCapture();
void StopSoundCapture();  // at the window's close

}  // namespace frontends::window
