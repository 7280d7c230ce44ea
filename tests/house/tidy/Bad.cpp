// A fixture for house_tidy_refuses: clang-tidy with the house's checks must report this.
double half(int total)
{
    return total / 2;
}
