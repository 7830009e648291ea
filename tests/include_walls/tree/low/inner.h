/* One global int, reached through low/inner.h in these tests. */
int inner;
