// The tone generator of the terminal backend: the Linux console's speaker
// when the editor runs on a virtual console, else the PC speaker input
// device when it exists and may be written, else silence. Never blocks and
// never fails.
#pragma once

// Finds the tone device; terminal_fd is the terminal's file descriptor.
void term_tone_open(int terminal_fd);
// hz > 0 sounds that frequency, 0 silences it.
void term_tone(unsigned hz);
// Silences the speaker; safe inside a signal handler.
void term_tone_silence();
// Silences the speaker and lets the device go.
void term_tone_close();
