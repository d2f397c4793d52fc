// The load that a handset server must shrug off: connections that send
// nothing, and a client that sends its request a byte every half second and
// never finishes it; each opened again whenever the server lets it go (or is
// not listening yet), until the load is dropped.
import {connect} from 'node:net';

// A socket that keeps what arrives, and says when the other side closed.
export function open(port, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const s = {data: Buffer.alloc(0), ended: false};
    s.socket = connect(port, host, () => resolve(s));
    s.socket.setNoDelay(true);  // as a browser's: each small frame leaves at once
    s.socket.on('data', (d) => { s.data = Buffer.concat([s.data, d]); });
    s.socket.on('close', () => { s.ended = true; });
    s.socket.on('error', (e) => { s.ended = true; reject(e); });
  });
}

export async function holdLoad(port, host = '127.0.0.1', count = 200) {
  const load = {idle: new Set(), slow: null, holding: true};
  const request = `GET / HTTP/1.1\r\nHost: ${host}:${port}\r\n`;
  const keep = async (slow) => {
    if (!load.holding) return;
    let s;
    try {
      s = await open(port, host);
    } catch {
      setTimeout(() => keep(slow), 50);
      return;
    }
    if (!load.holding) return s.socket.destroy();
    if (slow) {
      load.slow = s;
      let i = 0;
      s.timer = setInterval(() => s.socket.write(request[i++ % request.length]), 500);
    } else {
      load.idle.add(s);
    }
    s.socket.on('close', () => {
      clearInterval(s.timer);
      load.idle.delete(s);
      setTimeout(() => keep(slow), 10);
    });
  };
  await Promise.all([...Array.from({length: count}, () => keep(false)), keep(true)]);
  load.drop = () => {
    load.holding = false;
    for (const s of load.idle) s.socket.destroy();
    if (load.slow) load.slow.socket.destroy();
  };
  return load;
}
