#!/usr/bin/env bash
# Builds the programs with Debian's build flags into build-deb/ (or
# $PACKAGE_BUILD_DIR), installs them stripped into a staging folder and
# makes a .deb of them there, its dependencies computed by dpkg-shlibdeps.
# Then lintian checks it: the script fails when lintian reports an error.
#
#   scripts/package.sh            the .deb lands in build-deb/
#
# QUINTARA_MAINTAINER ("Name <address>") sets the package's Maintainer field.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" package
build=${PACKAGE_BUILD_DIR:-$root/build-deb}
maintainer=${QUINTARA_MAINTAINER:-Quintara Configuration Maintainers <maintainers@quintara.example>}

# Debian's optimisation and hardening flags (all of them: bindnow too); the
# build type adds none of its own. Given on the command line, so a later run
# with other flags applies them to the cache it finds.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUINTARA_BUILD_TESTS=OFF -DQUINTARA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
package=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Source)
changelog_version=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Version)
if [ "$changelog_version" != "$version" ]; then
  echo "package.sh: packaging/changelog is at $changelog_version but the project at $version;" \
       "add a changelog entry for $version" >&2
  exit 1
fi

# The package's tree where dpkg-shlibdeps looks for it: debian/PACKAGE.
work=$build/deb
stage=$work/debian/$package
rm -rf "$work"
mkdir -p "$stage"
umask 022
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
# What strip leaves that no one reads at run time, as Debian's own packaging removes.
strip --remove-section=.comment --remove-section=.note "$stage"/usr/bin/*
doc=$stage/usr/share/doc/$package
if [ ! -d "$doc" ]; then
  echo "package.sh: the install has no $doc: the package name in packaging/changelog" \
       "differs from QUINTARA_PACKAGE in CMakeLists.txt" >&2
  exit 1
fi
gzip -9n "$stage"/usr/share/man/man1/*.1
gzip -9n -c "$root/packaging/changelog" >"$doc/changelog.gz"

# dpkg-shlibdeps reads the package list from debian/control, and knows the
# package's tree by its DEBIAN folder.
mkdir -p "$stage/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "debian/$package"/usr/bin/* | sed -n 's/^shlibs:Depends=//p')

cat >"$stage/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: admin
Priority: optional
Description: settings editor for the Quintara VNC remote-screen server
 kalVNCCfg edits the settings of the Quintara VNC server in one dialog drawn
 in the terminal: logging, the built-in HTTP server, remote input, and the
 primary and view-only passwords, which it stores DES-encrypted in the device
 registry.
 .
 reg shows and changes the device registry from the command line and exports
 and imports .reg files. dlgtest opens a dialog template of a resource script
 so it can be tried out in the terminal.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

deb=$build/${package}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "Built $deb"
echo "== lintian"
# Errors make lintian exit non-zero, and so this script.
lintian --display-info "$deb"
echo "lintian: no errors"
