// An R bridge for the binding tests with only its start and delete entries:
// no RPraxoQuery, no error text, no data entries.
#include <cstdint>

extern "C" {
int praxr1_test_deletes = 0;

int RPraxoInit(intptr_t* conn) {
    *conn = 42;
    return 0;
}

void RPraxoDelete(intptr_t conn) {
    if (conn == 42) ++praxr1_test_deletes;
}
}
