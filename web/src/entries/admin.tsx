import { bootPage } from '../shell/boot';

bootPage('admin');
