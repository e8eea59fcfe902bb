// A user-function library for the loader tests: MYUSER returns the sum of
// its arguments.
extern "C" int MYUSER(int* count, double* arguments, double* result) {
    double sum = 0.0;
    for (int i = 0; i < *count; ++i) sum += arguments[i];
    *result = sum;
    return 0;
}
