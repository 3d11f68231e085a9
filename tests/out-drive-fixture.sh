#!/usr/bin/env bash
# Gives a fresh test prefix (its folder as $1) the drive O: on the host folder
# $QV_OUT_DIR: what a program ended from outside has written there is read
# after the prefix is gone.
set -euo pipefail
ln -sfn "$QV_OUT_DIR" "$1/dosdevices/o:"
