// The suite's rows, area by area, in the order the table shows them.
#pragma once

namespace bench {

void addKeyRows();     // key_rows.cpp: dispatch of a key, macro texts
void addLoadRows();    // load_rows.cpp: loading settings files, their memory
void addTimingRows();  // timing_rows.cpp: trigger timing, idle workers
void addPadRows();     // pad_rows.cpp: touch pads
void addMotionRows();  // motion_rows.cpp: accelerometer settings

inline void addAllRows() {
    addKeyRows();
    addLoadRows();
    addTimingRows();
    addPadRows();
    addMotionRows();
}

// A child process that measures one thing and prints it (load_rows.cpp).
// True when argv asked for one; status is then its exit status.
bool runProbe(int argc, char** argv, int& status);

}  // namespace bench
