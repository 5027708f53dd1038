#include "main/startup.hpp"

int main(int argc, char** argv) { return tavro::app_main(argc, argv); }
