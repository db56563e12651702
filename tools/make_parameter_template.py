#!/usr/bin/env python3
"""Generates resources/ParameterTemplate.xml, the instrument's template patch.

Every converted patch is this template with some PARAM lines replaced, so it holds a default for
each of the 2445 parameters: 81 globals (18 before the voices, 63 after) and 197 per-voice
suffixes for each of the voices V1..V12. Four suffixes carry one default modulation mapping.
Lines end with CR LF, the last one included.

    python3 tools/make_parameter_template.py            # writes resources/ParameterTemplate.xml
    python3 tools/make_parameter_template.py --stdout   # writes the bytes to standard output
"""

import os
import sys

VOICES = 12

GLOBALS_BEFORE_VOICES = [
    ("MasterVol", "1.0"),
    ("SingleMultiPatch", "0.0"),
    ("SingleVoice", "0.0"),
    ("SinglePolyphony", "12.0"),
    ("Detune", "0.0"),
    ("Spread", "0.0"),
    ("SingleUnison", "0.0"),
    ("macro1", "0.0"),
    ("macro2", "0.0"),
    ("macro3", "0.0"),
    ("macro4", "0.0"),
    ("PressureRise", "0.0"),
    ("PressureFall", "0.0"),
    ("KeytrackStart", "36.0"),
    ("KeytrackRange", "2.0"),
    ("TimbreCurve", "0.0"),
    ("TimbreSmooth", "0.0"),
    ("ProcessorSag", "0.0"),
]


def globals_after_voices():
    entries = [
        # vibrato
        ("Rate", "0.5"),
        ("Shape", "0.0"),
        ("Smooth", "0.0"),
        ("Amp", "0.0"),
        ("VibRateModSource", "0.0"),
        ("VibRateModDepth", "0.0"),
        ("VibAmpModSource", "0.0"),
        ("VibAmpModDepth", "0.0"),
        # delay
        ("DelayTimeLeft", "0.4000000059604645"),
        ("DelayTimeRight", "0.4000000059604645"),
        ("DelayHPF", "0.5"),
        ("DelayFeedback", "0.5"),
        ("DelayVolume", "0.2957788109779358"),
        ("DelaySync", "1.0"),
        ("DelayTimeLink", "0.0"),
        ("DelayCrossfeed", "0.0"),
        ("DelayModFreq", "0.5"),
        ("DelayModDepth", "0.3968254327774048"),
        ("DelayToggle", "0.0"),
        # reverb
        ("ReverbPredelay", "0.07999999821186066"),
        ("ReverbSize", "0.6100000143051147"),
        ("ReverbDecay", "0.449999988079071"),
        ("ReverbDamping", "0.0"),
        ("ReverbModFreq", "1.528476357460022"),
        ("ReverbModDepth", "0.25"),
        ("ReverbMix", "0.4899999797344208"),
        ("ReverbToggle", "0.0"),
    ]
    for n in range(1, 7):
        entries += [
            (f"Zone{n}Enable", "1.0"),
            (f"Zone{n}RangeLow", "0.0"),
            (f"Zone{n}RangeHigh", "127.0"),
            (f"Zone{n}KeyMode", "0.0"),
            (f"Zone{n}ArpRate", "0.0"),
            (f"Zone{n}ArpDirection", "0.0"),
        ]
    return entries


def voice_suffixes():
    entries = [
        # mixer
        ("MixerEnable", "1.0"),
        ("MixerReverbSend", "0.0"),
        ("MixerDelaySend", "0.0"),
        ("MixerTranspose", "0.0"),
        ("MixerDetune", "0.0"),
        ("MixerPan", "0.0"),
        ("MixerVolume", "0.800000011920929"),
        ("MixerZoneSelect", "1.0"),
        # lag
        ("LagRetrigger", "0.0"),
        ("LagRateSync", "0.0"),
        ("LagRate", "0.5"),
        ("LagMode", "0.0"),
        ("LagInput", "1.0"),
        # cross-modulation
        ("VCO2FMVCO1Depth", "0.0"),
        ("VCO2FMVCFDepth", "0.0"),
    ]
    for n in (1, 2):
        entries += [
            (f"VCO{n}Frequency", "0.1904762089252472"),
            (f"VCO{n}Detune", "0.0"),
            (f"VCO{n}PulseWidth", "0.5"),
            (f"VCO{n}TriangleOn", "0.0"),
            (f"VCO{n}SawOn", "1.0"),
            (f"VCO{n}PulseOn", "0.0"),
            (f"VCO{n}Volume", "1.0"),
            (f"VCO{n}KeyInput", "1.0"),
            (f"VCO{n}LagInput", "0.0"),
            (f"VCO{n}VibOn", "0.0"),
            (f"VCO{n}PBendOn", "1.0"),
        ]
    entries += [
        ("VCO2NoiseOn", "0.0"),
        ("VCO2HardSync", "0.0"),
        # filter
        ("VCFVibOn", "0.0"),
        ("VCFPBendOn", "0.0"),
        ("VCFFrequency", "2.0"),
        ("VCFResonance", "0.0"),
        ("VCFMode", "3.0"),
        ("VCFVCA1", "0.0"),
        ("VCFVCA2", "1.0"),
        ("VCFKeyInput", "0.0"),
        ("VCFLagInput", "0.0"),
    ]
    for n in range(1, 6):
        sustain = "0.4761905074119568" if n <= 2 else "0.4761904776096344"
        entries += [
            (f"ENV{n}DelayTime", "0.0"),
            (f"ENV{n}AttackTime", "0.0"),
            (f"ENV{n}DecayTime", "0.1587301641702652"),
            (f"ENV{n}SustainLevel", sustain),
            (f"ENV{n}ReleaseTime", "0.1587301641702652"),
            (f"ENV{n}Amp", "1.0"),
            (f"ENV{n}MultiOn", "1.0"),
            (f"ENV{n}ResetOn", "0.0"),
            (f"ENV{n}FreeOn", "0.0"),
            (f"ENV{n}DADROn", "0.0"),
            (f"ENV{n}LFOTrigOn", "0.0"),
            (f"ENV{n}GatedOn", "0.0"),
        ]
    for n in range(1, 6):
        entries += [
            (f"LFO{n}Rate", "0.523809552192688"),
            (f"LFO{n}Phase", "0.0"),
            (f"LFO{n}Shape", "0.0"),
            (f"LFO{n}Smooth", "0.0"),
            (f"LFO{n}Amp", "1.0"),
            (f"LFO{n}RateSync", "0.0"),
            (f"LFO{n}Retrigger", "0.0"),
            (f"LFO{n}SampleAndHoldInput", "0.0"),
        ]
    for n in range(1, 4):
        p3, p4 = ("0.4920635223388672", "0.7386792898178101") if n == 1 else ("0.5", "0.75")
        entries += [
            (f"Tracker{n}Input", "1.0"),
            (f"Tracker{n}Point1", "0.0"),
            (f"Tracker{n}Point2", "0.2380952537059784"),
            (f"Tracker{n}Point3", p3),
            (f"Tracker{n}Point4", p4),
            (f"Tracker{n}Point5", "1.0"),
            (f"Tracker{n}Stepped", "0.0"),
        ]
    for n in range(1, 5):
        entries += [
            (f"Ramp{n}LFOTrigOn", "0.0"),
            (f"Ramp{n}GatedOn", "0.0"),
            (f"Ramp{n}MultiOn", "0.0"),
            (f"Ramp{n}RateSync", "0.0"),
            (f"Ramp{n}Rate", "0.0"),
            (f"Ramp{n}Curve", "0.0"),
            (f"Ramp{n}Amp", "1.0"),
        ]
    return entries


# The suffixes whose entry carries one default mapping in every voice: (slot, source, amt, quant).
DEFAULT_MAPPINGS = {
    "VCFFrequency": (0, 12, "0.0", 0),
    "VCFVCA1": (0, 11, "1.0", 0),
    "ENV1Amp": (0, 2, "0.0", 0),
    "ENV2Amp": (0, 2, "0.0", 0),
}


def param_lines(identifier, value, mapping=None):
    if mapping is None:
        return [f'    <PARAM id="{identifier}" value="{value}"/>']
    slot, source, amt, quant = mapping
    return [
        f'    <PARAM id="{identifier}" value="{value}">',
        "      <MODULATION>",
        f'        <MAPPING slot="{slot}" source="{source}" amt="{amt}" quant="{quant}"/>',
        "      </MODULATION>",
        "    </PARAM>",
    ]


def template_lines():
    suffixes = voice_suffixes()
    after = globals_after_voices()
    assert len(GLOBALS_BEFORE_VOICES) + len(after) == 81
    assert len(suffixes) == 197

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "",
        "<patch>",
        '  <metadata name="syx2xml_template" author="Velkor Software" collection="User" '
        'notes="Template for syx2xml conversion."',
        '            category="" types="" timbres="" favourite="0" instrument="Quorvell"',
        '            instrument-version="0.0.6"/>',
        "  <parameter_data>",
    ]
    for identifier, value in GLOBALS_BEFORE_VOICES:
        lines += param_lines(identifier, value)
    for voice in range(1, VOICES + 1):
        for suffix, value in suffixes:
            lines += param_lines(f"V{voice}{suffix}", value, DEFAULT_MAPPINGS.get(suffix))
    for identifier, value in after:
        lines += param_lines(identifier, value)
    lines += ["  </parameter_data>", "</patch>"]
    return lines


def template_bytes():
    return "".join(line + "\r\n" for line in template_lines()).encode("utf-8")


def main():
    data = template_bytes()
    if "--stdout" in sys.argv[1:]:
        sys.stdout.buffer.write(data)
        return
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "resources", "ParameterTemplate.xml")
    with open(path, "wb") as out:
        out.write(data)
    print(f"wrote {path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
