// The load that a handset server must shrug off: connections that send
// nothing, opened again as the server lets them go, and a client that sends
// its request a byte every half second and never finishes it.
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
  const keepOne = async () => {
    if (!load.holding) return;
    try {
      const s = await open(port, host);
      if (!load.holding) return s.socket.destroy();
      load.idle.add(s);
      s.socket.on('close', () => { load.idle.delete(s); setTimeout(keepOne, 10); });
    } catch {
      setTimeout(keepOne, 50);
    }
  };
  await Promise.all(Array.from({length: count}, keepOne));
  const text = `GET / HTTP/1.1\r\nHost: ${host}:${port}\r\n`;
  // A server that is stopping meanwhile refuses it: then there is none.
  load.slow = await open(port, host).catch(() => ({ended: true, socket: {destroy() {}, write() {}}}));
  let i = 0;
  load.slow.timer = setInterval(() => { if (!load.slow.ended) load.slow.socket.write(text[i++ % text.length]); }, 500);
  load.drop = () => {
    load.holding = false;
    for (const s of load.idle) s.socket.destroy();
    clearInterval(load.slow.timer);
    load.slow.socket.destroy();
  };
  return load;
}
