// Locks between programs on the database's files: POSIX record locks over
// the whole file, taken without waiting. They are open-file-description
// locks (F_OFD_SETLK), so they belong to the descriptor that took them:
// closing another descriptor of the same file does not drop them, and they
// conflict with the classic record locks other programs take (a DOS program
// whose file locks are mapped to POSIX locks included).
#pragma once

// Takes a shared (reading) or exclusive (writing) lock on the whole file.
// 1 taken, 0 another program holds a conflicting lock, -1 failed otherwise.
int file_lock(int fd, bool exclusive);

// Gives the lock of fd back (closing fd does too).
void file_unlock(int fd);
