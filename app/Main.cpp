/*
 * Generates the program's entry point, which creates and runs the application object.
 */
#include "QuorvellSysexConverterApplication.h"

START_JUCE_APPLICATION (QuorvellSysexConverterApplication)
