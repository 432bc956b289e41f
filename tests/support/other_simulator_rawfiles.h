#pragma once

#include <string>

#include "support/fixture_bytes.h"

namespace korvane::testing {

// Rawfiles as simulators other than ngspice write them, byte for byte, for the tests that
// read one through the reader, the plot file's life and the plotter's form.

// The header of a transient of three variables as LTspice writes it, before its encoding.
inline const std::string kLtspiceTransientHeader =
    "Title: * C:\\sim\\rl.asc\nDate: Fri Oct 30 10:07:29 2020\nPlotname: Transient Analysis\n"
    "Flags: real forward\nNo. Variables: 3\nNo. Points:            2\n"
    "Offset:   0.0000000000000000e+000\n"
    "Command: Linear Technology Corporation LTspice XVII\nVariables:\n\t0\ttime\ttime\n"
    "\t1\tV(n001)\tvoltage\n\t2\tI(L1)\tdevice_current\nBinary:\n";

// That transient whole: the header in UTF-16LE, then two points, each the time as a double
// (its sign marks nothing) and V(n001), I(L1) as floats: 0, 1.5, -2.25 and 1e-3, 3.5, 4.75.
inline std::string ltspiceTransientRawfile() {
    return utf16(kLtspiceTransientHeader) + doubles({-0.0}) + floats({1.5F, -2.25F}) +
           doubles({-1e-3}) + floats({3.5F, 4.75F});
}

// Two steps as Xyce writes them: binary plots "Step 1" and "Step 2" of TIME and V(1), one
// point each (V(1) 1, then 2), the second plot's Plotname: right after the first one's last
// data byte, without Title: or Date:.
inline std::string xyceStepsRawfile() {
    return "Title: x\nDate: d\nPlotname: Step 1\nFlags: real\nNo. Variables: 2\n"
           "No. Points: 1                 \nVariables:\n\t0\tTIME\ttime\n"
           "\t1\tV(1)\tvoltage\nBinary:\n" +
           doubles({0, 1}) +
           "Plotname: Step 2\nFlags: real\nNo. Variables: 2\nNo. Points: 1       \n"
           "Version: (D)Release 6.0\nVariables:\n\t0\tTIME\ttime\n\t1\tV(1)\tvoltage\n"
           "Binary:\n" +
           doubles({0, 2});
}

}  // namespace korvane::testing
