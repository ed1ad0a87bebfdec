// A FileIo that simulates a machine losing its power.
//
// It passes every operation to the system's file services and counts the
// mutating ones: write, pwrite, truncate, remove, and open with O_CREAT or
// O_TRUNC. Once the cut_after-th of them has been done the power is cut:
// from then on every mutating operation and every sync does nothing and
// reports success, while reads still see the files as they are.
//
// Until it is made durable every change is kept in an undo log: for each
// write or truncation the bytes it overwrote or cut off and the file's old
// size; for each new file its creation; for each removed file its content
// at the removal. sync(fd) makes that file's data durable, sync_directory
// the creations and removals of files in that directory. After the cut
// (and after the code under test has closed or abandoned its files),
// power_cut_restore undoes every change that was not durable, newest
// first, so the disk holds what a machine would find after the power came
// back. Syncs do not reach the disk (the simulation does not need them).
//
// Files are told apart by their absolute path at the time of each call.
// The state is process-wide, like the installed FileIo.
#pragma once

#include <cstdint>
#include <string>

#include "db/journal/file_io.h"

enum class PowerCutMode {
  kClean,      // the cut_after-th operation lands whole
  kTornWrite,  // when it is a write, only its first half lands, and stays
  kDiskFails,  // the power stays on but the disk fails: every later mutating
               // operation and sync fails with EIO instead of doing nothing
};

// The operations of the simulated machine; install with file_io_set.
extern const FileIo power_cut_io;

// Forgets every earlier log and count and arms the cut after the
// cut_after-th mutating operation (0: the power never goes, for counting).
// Arming again after a cut without power_cut_restore leaves the files as
// the operations before the cut left them: a process that died there, on
// a machine that kept running.
// In kTornWrite mode, when that operation is a write, the first half of
// its bytes land and are kept by power_cut_restore, as a disk that was
// writing them when the power went would keep them.
void power_cut_arm(int64_t cut_after, PowerCutMode mode = PowerCutMode::kClean);

// Mutating operations asked for since power_cut_arm, those after the cut
// included.
int64_t power_cut_operations();
// Whether the power is off.
bool power_cut_happened();
// Whether the operation at the cut was a write that was torn.
bool power_cut_tore();
// What the last operation that landed was, e.g. "pwrite 512 at 1024 of
// /tmp/x/T.JNL", for failure messages.
std::string power_cut_last_operation();

// Undoes every change not made durable, newest first. keep_unsynced, when
// given, names the files whose unsynced data changes survive instead (a
// disk that wrote those back before the power went); creations and
// removals not made durable are undone for every file. Then forgets the
// log and the open files. Returns an empty text, or what could not be
// undone.
std::string power_cut_restore(bool (*keep_unsynced)(const std::string& path) = nullptr);

// The same, keeping the unsynced data changes for which keep_write(path,
// offset) holds (offset: where the write or the cut began): a disk that
// wrote back some of a file's writes before the power went and not others,
// in no particular order.
std::string power_cut_restore_writes(bool (*keep_write)(const std::string& path, int64_t offset));

// The same, keeping of each file that `file` names only its newest unsynced
// data change: a disk that wrote back the last write first.
std::string power_cut_restore_newest(bool (*file)(const std::string& path));
