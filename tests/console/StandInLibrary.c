/* A shared library with none of the functions the program looks up: the console tests put it
   in place of libarchive and GIO to run the program as if they were missing. */
int vesk_stand_in_library = 0;
