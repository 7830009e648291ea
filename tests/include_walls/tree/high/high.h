/* One global int for the include-wall tests to include. */
int high;
