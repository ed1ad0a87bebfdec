// Presenting the video buffer: the active page and the cursor go to the
// installed backend before every wait, and only when something changed
// since the backend was last shown them. Above the screen (screen.h) and
// the cursor (cursor.h), below the keyboard and the delays that wait.
#pragma once

// Shows the active page of the video buffer and the cursor through the
// backend when anything (a cell, the cursor's position or shape) changed
// since the last call, or when a backend was installed since then. Every
// wait calls this first.
void platform_present();
// Makes the next platform_present call the backend even if nothing changed
// (for example after the terminal was resized or cleared by someone else).
void platform_invalidate();
