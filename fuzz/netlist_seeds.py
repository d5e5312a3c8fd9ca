#!/usr/bin/env python3
"""Writes the seed corpora of the two circuit-simulator fuzz targets:
fuzz/corpus/netlist_text/ (statement files: the test fixtures and decks, and one small
netlist per device type and statement) and fuzz/corpus/netlist_expr/ (the board
functions, value texts and model cards, each behind its selector byte).
Run from anywhere: python3 fuzz/netlist_seeds.py"""
import hashlib
import os
import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "fuzz" / "corpus"

SUPPLY = 'ANALOG_INPUT(V5, 5)\nANALOG_INPUT(V12, 12)\n'

TEXT_SNIPPETS = [
    # Statements and names.
    'RES(R1, "((47) * 1e3)")\nCAP(C1, "((0.1) * 1e-6)")\nNET_C(R1.1, GND)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\n',
    'RES(R1, 100)\nALIAS(A, R1.1)\nALIAS(B, A)\nNET_C(B, GND)\nNET_C(R1.2, GND)\nPARAM(A.R, 200)\n',
    'SOURCE S\nRES(R1, 1)\nALIAS(P, R1.1)\nNET_C(R1.2, GND)\nEND\nSUBMODEL(S, X1)\nSUBMODEL(S, X2)\nNET_C(X1.P, X2.P)\n',
    'SOURCE A\nSUBMODEL(B, b)\nEND\nSOURCE B\nINCLUDE(A)\nEND\nSUBMODEL(A, top)\n',
    'NC_PIN(NC)\nRES(R1, 1)\nDIPPINS("R1.1, NC.I, R1.2, NC.I")\nNET_C(1, 4, GND)\n',
    SUPPLY + 'RES(R1, 1000)\nRES(R2, 1000)\nNET_C(V5, R1.1)\nNET_C(R1.2, R2.1)\n'
    'OPTIMIZE_FRONTIER(R2.1, "((1) * 1e6)", 50)\nNET_C(R2.2, GND)\n',
    'NET_MODEL("CD4XXX FAMILY(TYPE=CMOS IVL=0.3 IVH=0.7 OVL=0.05 OVH=0.05 ORL=384 ORH=384)")\n'
    'NET_MODEL("MYD D(IS=2p RS=5 BV=40 CJO=3p TT=6n)")\nDIODE(D1, MYD)\nNET_C(D1.A, D1.K, GND)\n',
    'SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n'
    'HINT(X.Q, NC)\n',
    # Analog devices.
    SUPPLY + 'POT(P1, 20000)\nPARAM(P1.DIAL, 0.000)\nNET_C(V12, P1.1)\nNET_C(P1.3, GND)\n',
    SUPPLY + 'QBJT_EB(Q1, "2N4403")\nRES(R1, 2200)\nNET_C(V12, R1.1)\nNET_C(R1.2, Q1.E)\nNET_C(Q1.B, GND)\n',
    SUPPLY + 'MOSFET(M1, "NMOS(VTO=-1 CAPMOD=0)")\nRES(RD, 1e5)\nNET_C(V12, RD.1)\nNET_C(RD.2, M1.D)\n'
    'NET_C(M1.S, M1.G, GND)\n',
    SUPPLY + 'VCCS(G1, 1)\nRES(RL, 1)\nNET_C(V5, G1.IP)\nNET_C(G1.IN, G1.ON, RL.2, GND)\nNET_C(G1.OP, RL.1)\n',
    SUPPLY + 'AFUNC(F, 3, "(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))")\n'
    'NET_C(F.A0, F.A1, F.A2, V5)\nRES(R1, 1)\nNET_C(F.Q, R1.1)\nNET_C(R1.2, GND)\n',
    SUPPLY + 'LM324_DIP(U1)\nNET_C(V12, U1.4)\nNET_C(GND, U1.11, U1.3, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\n'
    'NET_C(U1.1, U1.2)\n',
    SUPPLY + 'TL082_DIP(U1)\nANALOG_INPUT(VM12, -12)\nNET_C(V12, U1.8)\nNET_C(VM12, U1.4)\n'
    'NET_C(GND, U1.3, U1.5)\nNET_C(U1.1, U1.2)\nNET_C(U1.7, U1.6)\n',
    # Logic, timers, clocks and noise.
    SUPPLY + 'TTL_INPUT(I1, 1)\nTTL_7400_DIP(IC1)\nNET_C(V5, IC1.14, I1.VCC)\nNET_C(GND, IC1.7, I1.GND)\n'
    'NET_C(I1, IC1.1, IC1.2)\nRES(R1, 1000)\nNET_C(IC1.3, R1.1)\nNET_C(R1.2, GND)\n',
    SUPPLY + 'CLOCK(CLK, 218.01)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\nTTL_7474_DIP(F)\n'
    'NET_C(V5, F.14, F.1, F.4)\nNET_C(GND, F.7)\nNET_C(CLK, F.3)\nNET_C(F.6, F.2)\n',
    SUPPLY + 'VARCLOCK(VC, 1, "max(0.000001,min(0.1,(0.0000025*A0*A0*A0) + 0.001))")\nNET_C(VC.A0, V5)\n'
    'NET_C(V5, VC.VCC)\nNET_C(GND, VC.GND)\n',
    SUPPLY + 'NE555_DIP(U1)\nRES(R1, 1000)\nRES(R2, 33000)\nCAP(C1, "((0.1) * 1e-6)")\nNET_C(V5, U1.8, U1.4, R1.1)\n'
    'NET_C(R1.2, U1.7, R2.1)\nNET_C(R2.2, U1.6, U1.2, C1.1)\nNET_C(C1.2, U1.1, GND)\nHINT(U1.5, NC)\n',
    SUPPLY + 'TTL_74123_DIP(U2)\nRES(R1, 47000)\nCAP(C1, "((1) * 1e-6)")\nNET_C(V5, U2.16, U2.3, U2.2, R1.1)\n'
    'NET_C(GND, U2.8, U2.1)\nNET_C(R1.2, U2.15, C1.1)\nNET_C(C1.2, U2.14)\nNET_C(GND, U2.9, U2.10, U2.11)\n'
    'RES(R2, 1)\nRES(R3, 1)\nNET_C(U2.6, R2.1)\nNET_C(U2.7, R3.1)\nNET_C(R2.2, R3.2, GND)\n',
    SUPPLY + 'MM5837_DIP(N1)\nPARAM(N1.FREQ, 24000)\nNET_C(V12, N1.1)\nNET_C(GND, N1.4, N1.2)\n'
    'CD4024_DIP(C1)\nNET_C(V12, C1.14)\nNET_C(GND, C1.7, C1.2)\nNET_C(N1.3, C1.1)\n',
    SUPPLY + 'CD4066_GATE(S1)\nCLOCK(CK, 1000)\nNET_C(V12, S1.VDD, CK.VCC)\nNET_C(GND, S1.VSS, CK.GND)\n'
    'NET_C(CK, S1.CTL)\nRES(R1, 1000)\nNET_C(V5, S1.R.1)\nNET_C(S1.R.2, R1.1)\nNET_C(R1.2, GND)\n',
    SUPPLY + 'SYS_NOISE_MT_N(N1, 0.0001)\nCLOCK(CK, 10000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\n'
    'NET_C(CK, N1.I)\nNET_C(N1.1, GND)\nRES(R1, 1)\nNET_C(N1.2, R1.1)\nNET_C(R1.2, GND)\n',
    SUPPLY + 'TTL_7406_GATE(G1)\nTTL_INPUT(I1, 0)\nNET_C(V5, G1.VCC, I1.VCC)\nNET_C(GND, G1.GND, I1.GND)\n'
    'NET_C(I1, G1.A)\nRES(R1, 1000)\nNET_C(V12, R1.1)\nNET_C(R1.2, G1.Y)\n',
    SUPPLY + 'CD4011_DIP(U1)\nCD4069_DIP(U2)\nNET_C(V12, U1.14, U2.14)\nNET_C(GND, U1.7, U2.7)\n'
    'NET_C(U1.3, U2.1)\nNET_C(U2.2, U1.1, U1.2)\n',
    'GVOUT(OUT)\nANALOG_INPUT(V1, 1)\nNET_C(OUT.IN, V1)\n',
]

EXPR_SNIPPETS = [
    (5, 'max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))'),
    (3, '(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))'),
    (1, '5+A0'), (1, 'if(A0<6,2,18)'), (1, 'if(A0>2.5,11.1,-11.1)'),
    (0x81, 'max(0.000001,min(0.1,(0.00000748879*A0*A0*A0*A0) - (0.000189174*A0*A0*A0) + '
           '(0.00180942*A0*A0) - (0.00759439*A0) + 0.0124560))'),
    (0x81, 'T * 2 + A0'), (16, 'A15 - A0'), (0, '((47) * 1e3)'), (0, '((680) * 1e-12)'), (0, '.5e-3'),
    (0, '400P'), (0, '1MEG'), (0, 'D(IS=2p RS=5 BV=40 CJO=3p TT=6n)'), (0, 'NMOS(VTO=-1 CAPMOD=0)'),
    (0, '2N4403'), (0, 'FAMILY(TYPE=CMOS IVL=0.3 IVH=0.7 OVL=0.05 OVH=0.05 ORL=384 ORH=384)'),
    (0, 'NPN(IS=21.48f VAF=80 BF=550 ISE=50f NE=1.5 IKF=10m BR=.1 ISC=10f NC=2 IKR=3m)'),
]


def write(folder, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def main():
    text_dir, expr_dir = OUT / "netlist_text", OUT / "netlist_expr"
    for d in (text_dir, expr_dir):
        shutil.rmtree(d, ignore_errors=True)
    for pattern in ("tests/netlist/fixtures/*.nl", "tests/netlist/decks/*.nl"):
        for f in sorted(ROOT.glob(pattern)):
            write(text_dir, f.read_bytes())
    for s in TEXT_SNIPPETS:
        write(text_dir, s.encode())
    for sel, s in EXPR_SNIPPETS:
        write(expr_dir, bytes([sel]) + s.encode())
    print(f"{len(os.listdir(text_dir))} text seeds, {len(os.listdir(expr_dir))} expression seeds")


if __name__ == "__main__":
    main()
