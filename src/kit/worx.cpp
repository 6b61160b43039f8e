#include "kit/worx.h"

#include "kit/archive.h"

// No audio output is built into this kit yet, so no card ever answers.
void STARTWORX() {}

int ADLIBDETECT() { return 0; }

int DSPRESET() { return -1; }

void DSPCLOSE() {}

void CLOSEWORX() {
    close_resource();
}

uint8_t* LOADONESHOT(const char* name) { return load_element(name); }

uint8_t* GETSEQUENCE(const char* name) { return load_element(name); }
