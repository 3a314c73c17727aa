/* The start a kelvo-convert --help is measured against: a C "hello world". */
#include <stdio.h>

int main(void)
{
    puts("hello, world");
    return 0;
}
