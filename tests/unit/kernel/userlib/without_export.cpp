// A user-function library for the loader tests that lacks the MYUSER export.
extern "C" int NOT_MYUSER(int* count, double* arguments, double* result) {
    *result = 0.0;
    return 0;
}
