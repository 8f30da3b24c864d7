// A small library with C exports for the dynamic loading tests.
extern "C" {

int kdorSampleAdd(int a, int b) {
    return a + b;
}

int kdorSampleCounter = 41;

int kdorSampleNext() {
    return ++kdorSampleCounter;
}
}
