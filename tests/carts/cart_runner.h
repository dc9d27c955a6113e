// Runs one cartridge test folder: the assembled cartridge under its
// test.ini, then every check. Each fault is one line of the result.
#pragma once
#include <string>
#include <vector>

#include "cart_desc.h"

struct CartRun {
  std::string folder;       // the test's source folder: test.ini, baselines
  std::string image;        // the assembled cartridge
  std::string output_dir;   // where a picture that differs from its baseline goes
  bool record = false;      // rewrite the baselines (png, hash) from this run
};

// Reads folder/test.ini; on a fault, one line saying what.
bool cart_read_desc_file(const std::string& folder, CartDesc* desc, std::string* error);
// The faults found; empty when everything held. Recording writes the
// baselines and then checks against what it wrote.
std::vector<std::string> cart_run(const CartDesc& desc, const CartRun& run);
