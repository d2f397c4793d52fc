#!/usr/bin/env bash
# Runs a command in a small Linux guest that has /dev/uinput, which these
# build machines lack, and answers with the command's standard output,
# standard error and exit status.
#
#   scripts/vm-run.sh COMMAND [ARG]...
#
# The guest is Debian's own kernel (linux-image-amd64, from /boot) under QEMU
# with software emulation: KVM guests hang at boot here. Its initramfs, made
# of busybox-static and the kernel's virtio, 9p, evdev and uinput modules,
# mounts this machine's root read-only over virtio-9p, so that every path (the
# build tree, /tmp, every installed program) reads the same in the guest, and
# runs the command there as root in the caller's working folder and
# environment. TMPDIR is a writable folder of the guest's own; nothing the
# guest writes elsewhere reaches this machine, but for VM_SHARE. The guest
# caches what it reads: files changed here while it runs may read as before.
#
# Exit status: the command's; 125 when the guest could not run it (no kernel,
# no QEMU, no boot), with the console's lines on standard error.
#   VM_KERNEL   the kernel image (default: the newest /boot/vmlinuz-*)
#   VM_TIMEOUT  seconds before the guest is stopped (default 900)
#   VM_MEMORY   the guest's memory in MB (default 1024)
#   VM_SHARE    a folder of this machine that the guest may write to, at
#               the same path (for results too many for standard output)
set -uo pipefail
# modprobe is in sbin, which the PATH of a user other than root often lacks.
export PATH="$PATH:/usr/sbin:/sbin"

fail() { echo "vm-run: $*" >&2; exit 125; }
[[ $# -gt 0 ]] || fail "usage: vm-run.sh COMMAND [ARG]..."

kernel="${VM_KERNEL:-$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)}"
[[ -n "$kernel" && -f "$kernel" ]] || fail "no kernel in /boot (scripts/setup.sh --tests installs linux-image-amd64)"
[[ -r "$kernel" ]] || fail "cannot read $kernel (it needs to be readable by $(id -un))"
version="${kernel##*/vmlinuz-}"
modules="/lib/modules/$version"
[[ -d "$modules" ]] || fail "no modules for kernel $version in $modules"
for tool in qemu-system-x86_64 cpio modprobe; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh --tests installs it)"
done
busybox=/bin/busybox
[[ -x "$busybox" ]] && "$busybox" --list 2>/dev/null | grep -qx insmod ||
  fail "no static busybox with insmod at $busybox (scripts/setup.sh --tests installs busybox-static)"

# The job folder: the command and its output. The guest sees it at the same
# path through a second, writable 9p export.
job="$(mktemp -d "${TMPDIR:-/tmp}/vm-run.XXXXXX")"
job="$(cd "$job" && pwd -P)"
trap 'rm -rf "$job"' EXIT

# The modules in an order that loads each after what it needs.
order=()
for name in virtio_pci 9pnet_virtio 9p evdev uinput; do
  while read -r verb path _; do
    [[ "$verb" == insmod ]] || continue
    [[ " ${order[*]} " == *" $path "* ]] || order+=("$path")
  done < <(modprobe -S "$version" --show-depends "$name" 2>/dev/null)
done
[[ ${#order[@]} -gt 0 ]] || fail "modprobe lists no modules for kernel $version"

share=()
share_mount=""
if [[ -n "${VM_SHARE:-}" ]]; then
  [[ -d "$VM_SHARE" && -w "$VM_SHARE" ]] || fail "VM_SHARE is not a folder this user can write: $VM_SHARE"
  shared="$(cd "$VM_SHARE" && pwd -P)"
  share=(-virtfs "local,path=$shared,mount_tag=share,security_model=none,multidevs=remap")
  share_mount="mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share $(printf %q "/mnt$shared") || { echo \"vm-run: no shared folder\"; poweroff -f; }"
fi

root="$job/initramfs"
mkdir -p "$root/bin" "$root/lib/modules" "$root/proc" "$root/sys" "$root/dev" "$root/mnt"
cp "$busybox" "$root/bin/busybox"
loads=""
for path in "${order[@]}"; do
  base="${path##*/}"
  # busybox's insmod takes plain modules only.
  case "$base" in
    *.ko.xz) xz -dc "$path" >"$root/lib/modules/${base%.xz}" ;;
    *.ko.zst) zstd -qdc "$path" >"$root/lib/modules/${base%.zst}" ;;
    *.ko.gz) gzip -dc "$path" >"$root/lib/modules/${base%.gz}" ;;
    *) cp "$path" "$root/lib/modules/$base" ;;
  esac || fail "cannot unpack $path"
  base="${base%.xz}" base="${base%.zst}" base="${base%.gz}"
  loads+="insmod /lib/modules/$base"$'\n'
done

# The command, its folder and its environment, as this shell quotes them.
{
  echo "cd $(printf %q "$PWD") || exit 125"
  while read -r name; do
    case "$name" in
      TMPDIR | PWD | OLDPWD | SHLVL | _ | DISPLAY | WAYLAND_DISPLAY | XDG_RUNTIME_DIR | DBUS_SESSION_BUS_ADDRESS) continue ;;
    esac
    [[ "$name" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] && echo "export $name=$(printf %q "${!name}")"
  done < <(compgen -e)
  echo "export TMPDIR=/run/vm-tmp"
  printf 'exec'
  printf ' %q' "$@"
  printf ' >%q 2>%q </dev/null\n' "$job/stdout" "$job/stderr"
} >"$job/command.sh"

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
${loads}
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot /mnt || { echo "vm-run: no host root"; poweroff -f; }
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 job $(printf %q "/mnt$job") || { echo "vm-run: no job folder"; poweroff -f; }
${share_mount}
mount -t proc proc /mnt/proc
mount -t sysfs sysfs /mnt/sys
mount -t devtmpfs devtmpfs /mnt/dev
mkdir -p /mnt/dev/pts /mnt/dev/shm
mount -t devpts devpts /mnt/dev/pts
mount -t tmpfs tmpfs /mnt/dev/shm
mount -t tmpfs tmpfs /mnt/run
mkdir -p /mnt/run/vm-tmp
echo "vm-run: running"
chroot /mnt /bin/bash $(printf %q "$job/command.sh")
echo \$? >$(printf %q "/mnt$job/status")
sync
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$job/initrd.gz" || fail "cannot pack the initramfs"

timeout "${VM_TIMEOUT:-900}" qemu-system-x86_64 -m "${VM_MEMORY:-1024}" -smp 2 -nographic -no-reboot \
  -kernel "$kernel" -initrd "$job/initrd.gz" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$job,mount_tag=job,security_model=none,multidevs=remap" "${share[@]}" \
  -append "console=ttyS0 panic=-1 quiet" </dev/null >"$job/console" 2>&1
qemu_status=$?

[[ -f "$job/stdout" ]] && cat "$job/stdout"
[[ -f "$job/stderr" ]] && cat "$job/stderr" >&2
if [[ ! -s "$job/status" ]]; then
  if [[ $qemu_status -eq 124 ]]; then
    echo "vm-run: the guest did not finish within ${VM_TIMEOUT:-900} s; its console:" >&2
  else
    echo "vm-run: the guest did not run the command (QEMU exit $qemu_status); its console:" >&2
  fi
  tail -n 40 "$job/console" >&2
  exit 125
fi
exit "$(cat "$job/status")"
