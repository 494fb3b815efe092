// The text screen as every return to text mode needs it.
#pragma once

// After any mode change: the text palette, the text font, the cursor hidden, the scroll reset.
void PrepareTextDisplay();

// WorkPalette := the stored text palette scaled by the brightness option.
void BuildTextPalette();
