// circuit_run: runs a circuit in the statement text form for a time, with scripted
// parameter changes, and writes chosen nets as CSV and one net as raw float32 samples.
//   circuit_run --nl file.nl --seconds 6 [--writes w.txt] [--rate 22050] [--probe OUTPUT]
//               [--out o.f32] [--log NET1,NET2 --csv nets.csv] [--reference]
//   circuit_run --dump file.nl [--statements|--nets|--groups|--ngspice]
// Writes lines are "<seconds> <DEV.PARAM> <value>". Exit 1 with the error text on failure.
// With --board it drives an analog sound board through the sound wrapper instead, from a
// script of timed latch writes, and writes a WAV file (see gvnet48/gvnet48_run.h):
//   circuit_run --board spacewar --seconds 5 --script w.txt --wav out.wav
#include <cstring>

#include "gvnet48/gvnet48_run.h"
#include "netlist/tools/run.h"

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--board") == 0) return gvnet48_run_main(argc, argv);
    return netlist::circuit_run_main(argc, argv);
}
